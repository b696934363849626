#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test through CTest.
# Extra arguments go to ctest (for example: ./test.sh -R catalogue).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$root/scripts/deps.sh"
parlon_install_deps
parlon_build "$root"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
