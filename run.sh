#!/usr/bin/env bash
# Installs what is missing, builds into build/, starts the local service on a free port and
# runs the main job against it: with a display (DISPLAY or WAYLAND_DISPLAY), the desktop
# translator Tessaly, the service stopping when Tessaly closes; without one, or with --cli,
# a tour of the component through the command-line host.
set -euo pipefail
mode=auto
case "${1:-}" in
    --cli) mode=cli ;;
    "") ;;
    *) echo "usage: $0 [--cli]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$root/scripts/deps.sh"
parlon_install_deps
parlon_build "$root"

# The local service answers every request the component makes; it stops with this script.
. "$root/scripts/local-service.sh"
out="$(mktemp)"
parlon_service_pid=""
trap 'kill "$parlon_service_pid" 2>/dev/null; wait "$parlon_service_pid" 2>/dev/null; rm -f "$out"' EXIT
parlon_start_service "$root" "$out"
echo "parlon-service: $PARLON_SERVICE" >&2

if [ "$mode" = auto ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    echo "== Tessaly" >&2
    status=0
    "$root/build/bin/tessaly" || status=$?
    exit "$status"
fi

parlon="$root/build/bin/parlon"
echo "== The component, called by name" >&2
"$parlon" --events script "$root/data/demo/catalogue.parlon"

# The demonstration works in a folder of its own and accepts the local service's terms of
# use (answer 6, Yes) on the user's behalf; a real first translation asks.
home="$(mktemp -d)"
trap 'kill "$parlon_service_pid" 2>/dev/null; wait "$parlon_service_pid" 2>/dev/null; rm -f "$out"; rm -rf "$home"' EXIT
echo "== A subtitle file translated from English to Spanish" >&2
PARLON_HOME="$home" "$parlon" --answers 6 translate --from en --to es "$root/data/demo/sample.srt"
echo "== The language of a Swedish text" >&2
PARLON_HOME="$home" "$parlon" detect "$root/data/demo/swedish.txt"
