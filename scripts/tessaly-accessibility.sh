#!/usr/bin/env bash
# Opens Tessaly on a virtual display with an accessibility bus, against a local service of its
# own, and reads its windows through AT-SPI (scripts/tessaly-accessibility.py): the main window,
# then the download window with one download in its grid, and a second download stopped by its
# Stop button pressed through the bus. Needs xvfb, dbus and at-spi2-core
# (deps.sh) and a build in build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${TESSALY_A11Y_INNER:-}" ]; then
    export TESSALY_A11Y_INNER=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && { launcher="$candidate"; break; }
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (package at-spi2-core)" >&2; exit 1; }
"$launcher" --launch-immediately &
bus=$!
. "$root/scripts/local-service.sh"
home="$(mktemp -d)"
out="$(mktemp)"
app=""
parlon_service_pid=""
trap 'kill $app $parlon_service_pid "$bus" 2>/dev/null; rm -rf "$home" "$out"' EXIT
parlon_start_service "$root" "$out"
sleep 1
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PARLON_HOME="$home" QT_LOGGING_RULES="parlon.hosting.calls=false" \
    "$root/build/bin/tessaly" &
app=$!
/usr/bin/python3 "${TESSALY_A11Y_SCRIPT:-$root/scripts/tessaly-accessibility.py}"
