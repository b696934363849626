#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs every test there through CTest. The benchmarks and screenshot programs are left out of
# this build: they are run by hand and cost a third of its time.
# Extra arguments go to ctest (for example: scripts/test-sanitized.sh -R service).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps.sh"
parlon_install_deps

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O1 keeps the tests quick under the sanitizers; -g1 keeps the file and line of every frame of
# a report at a fraction of the compile time of full debug information.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DPARLON_SANITIZE=ON -DPARLON_EXTRAS=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build-asan" --parallel "$(nproc)"

# The first error ends the program with a report (UBSan too: it is built without recovery).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
cd "$root/build-asan"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
