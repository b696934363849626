#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reliability trials of the component through `parlon` against `parlon-service` (not part of
# ctest: it takes minutes).
#
#   bench/reliability/run.sh BUILD_DIR [KILL_TRIALS]
#
# The fault matrix: each of the service's fault modes against each transport (a translation
# through the download list, a synchronous translation, a download in download-manager mode).
# A case ends cleanly when parlon ends on its own (no signal, no time-out of ours) within the
# idle time-out plus 10 s. Files left: temporary files (*.tmp, .parlon-*.tmp) in the working
# folder and read folders in the cache once parlon has ended.
#
# The kill trials: parlon killed with SIGKILL at a random moment while it saves a file over an
# older one (FileSave) and while it downloads over an older file (DownloadFile). A trial ends
# cleanly when the target exists afterwards and holds the old or the new content, whole; the
# files left are counted after the kill and again after a next save in the same folder.
set -uo pipefail

build=${1:?build directory}
kills=${2:-20}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
service=
trap '[ -n "$service" ] && kill "$service" 2>/dev/null; rm -rf "$work"' EXIT

idle_ms=3000
export QT_QPA_PLATFORM=offscreen PARLON_PLATFORM=scripted PARLON_AUDIO=null XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Parlon"
printf '[network]\nidleTimeoutMs=%s\nconnectTimeoutMs=2000\n' "$idle_ms" >"$XDG_CONFIG_HOME/Parlon/parlon.conf"

start_service() { # faults
    [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null
    local args=(--port 0 --engine echo)
    [ -n "$1" ] && args+=(--faults "$1")
    "$bin/parlon-service" "${args[@]}" >"$work/service.out" 2>/dev/null &
    service=$!
    for _ in $(seq 50); do grep -q listening "$work/service.out" && break; sleep 0.1; done
    export PARLON_SERVICE=$(sed -n 's/^listening on //p' "$work/service.out")
}

files_left() { # home
    local n
    n=$(find "$1" \( -name '*.tmp' -o -name '.parlon-*' \) -type f 2>/dev/null | wc -l)
    n=$((n + $(find "$1/cache/reads" -mindepth 1 -maxdepth 1 -name 'read-*' 2>/dev/null | wc -l)))
    echo "$n"
}

for i in $(seq 40); do echo "Row $i of a text that goes to the service in several requests."; done >"$work/text.txt"

row() { printf '%-22s %-14s %-7s %7s %6s  %s\n' "$@"; }
row case transport clean seconds files message
limit=$((idle_ms / 1000 + 10))
clean_cases=0
cases=0
for fault in latency=1000 stall drop http500 http503 empty malformed abuse unreliable lose-marker; do
    start_service "$fault"
    for transport in list sync download; do
        export PARLON_HOME="$work/home-$fault-$transport"
        mkdir -p "$PARLON_HOME"
        case $transport in
        list) command=("$bin/parlon" --yes translate --from en --to es "$work/text.txt") ;;
        sync) command=("$bin/parlon" --yes translate --from en --to es --sync "$work/text.txt") ;;
        download)
            printf 'DownloadMode=true\nDownloadFile %s/samples/archive.zip %s/archive.zip\nwait DownloadComplete %s\n' \
                "$PARLON_SERVICE" "$PARLON_HOME" $((limit * 1000)) >"$work/download.script"
            command=("$bin/parlon" script "$work/download.script") ;;
        esac
        begin=$(date +%s.%N)
        timeout -s KILL "$limit" "${command[@]}" >"$work/out" 2>"$work/err"
        status=$?
        seconds=$(echo "$(date +%s.%N) - $begin" | bc)
        clean=no
        { [ $status -eq 0 ] || [ $status -eq 1 ]; } && clean=yes
        message=$(grep -v PulseAudio "$work/err" | tail -1 | cut -c1-60)
        [ -z "$message" ] && message="(exit $status)"
        cases=$((cases + 1))
        [ $clean = yes ] && clean_cases=$((clean_cases + 1))
        row "$fault" "$transport" "$clean" "$(printf %.1f "$seconds")" "$(files_left "$PARLON_HOME")" "$message"
    done
done
echo "fault matrix: $clean_cases of $cases cases ended cleanly"

start_service ""
python3 -c "import sys; sys.stdout.write('new content line\n' * 500000)" >"$work/new.txt"
new_size=$(stat -c %s "$work/new.txt")
kill_trial() { # kind index
    local kind=$1 home="$work/kill-$1-$2" target
    export PARLON_HOME="$home"
    mkdir -p "$home"
    target="$home/target.bin"
    printf 'old content\n' >"$target"
    if [ "$kind" = save ]; then
        printf "FileSave %s '%s' 0 true false\n" "$target" "$(cat "$work/new.txt")" >"$work/save.script"
    else
        printf 'DownloadMode=true\nDownloadFile %s/samples/setup.exe %s\nwait DownloadComplete 60000\n' \
            "$PARLON_SERVICE" "$target" >"$work/save.script"
    fi
    "$bin/parlon" script "$work/save.script" >/dev/null 2>&1 &
    local pid=$!
    sleep "0.$(printf %03d $((RANDOM % 700 + 50)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local intact=no size
    if [ -f "$target" ]; then
        size=$(stat -c %s "$target")
        if [ "$size" -eq 12 ] && [ "$(head -c 11 "$target" | tr -d '\0')" = "old content" ]; then intact=yes
        elif [ "$kind" = save ] && cmp -s "$target" "$work/new.txt"; then intact=yes
        elif [ "$kind" = download ] && [ "$size" -eq 1048576 ]; then intact=yes
        fi
    fi
    local after_kill
    after_kill=$(files_left "$home")
    # The next save in the folder clears what a killed one left.
    "$bin/parlon" call FileSave "$home/other.txt" "next save" 0 true false >/dev/null 2>&1
    echo "$intact $after_kill $(files_left "$home")"
}
for kind in save download; do
    intact=0
    left=0
    left_after_next=0
    begin=$(date +%s.%N)
    for i in $(seq "$kills"); do
        read -r ok files files_after_next < <(kill_trial "$kind" "$i")
        [ "$ok" = yes ] && intact=$((intact + 1))
        left=$((left + files))
        left_after_next=$((left_after_next + files_after_next))
    done
    seconds=$(echo "$(date +%s.%N) - $begin" | bc)
    row "kill -9 during $kind" "$kills trials" "$intact" "$(printf %.1f "$seconds")" "$left" \
        "targets whole (old or new); files left after the next save there: $left_after_next"
done
