#!/usr/bin/env bash
# Runs the libFuzzer programs of a PARLON_FUZZ=ON build, two at a time at low priority, each
# for SECONDS (600 by default), on a copy of the seed corpus in WORK (kept between runs: new
# inputs found there can be minimised into tests/fuzz/corpus). Crashes are left in
# WORK/<target>/crashes; each target's log and final figures in WORK/<target>.log.
# Usage: tests/fuzz/run.sh BUILD_DIR WORK [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
work="$(cd "$2" && pwd)"
seconds="${3:-600}"
shift $(($# < 3 ? $# : 3))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls "$here/corpus")

run_one() {
    local target="$1" corpus="$work/$1/corpus" crashes="$work/$1/crashes"
    mkdir -p "$corpus" "$crashes"
    cp -n "$here/corpus/$target/"* "$corpus/"
    nice -n 10 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" >"$work/$target.log" 2>&1 || true
    echo "$target: $(grep -E '^(#[0-9]+|stat::number_of_executed_units)' "$work/$target.log" | tail -1)," \
        "crashes: $(ls "$crashes" | wc -l)"
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
    run_one "${targets[i]}" &
    [ $((i + 1)) -lt ${#targets[@]} ] && run_one "${targets[i + 1]}" &
    wait
done
