#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the main job: a short tour of the
# component through the command-line host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$root/scripts/deps.sh"
parlon_install_deps
parlon_build "$root"
exec "$root/build/bin/parlon" --events script "$root/data/demo/catalogue.parlon"
