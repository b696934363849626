# SPDX-License-Identifier: MIT
# Sourced by the scripts that need a parlon-service of their own.
#
# parlon_start_service ROOT OUT [ARGUMENTS...]: starts ROOT/build/bin/parlon-service on a free
# port with its standard output in the file OUT, waits until it says where it listens, and
# exports that address as PARLON_SERVICE. The process id is left in parlon_service_pid; the
# caller stops it (its EXIT trap). Fails when the service ends or says nothing within 30 s.
parlon_start_service() {
    local root="$1" out="$2"
    shift 2
    "$root/build/bin/parlon-service" --port 0 "$@" >"$out" 2>/dev/null &
    parlon_service_pid=$!
    for _ in $(seq 300); do
        grep -q '^listening on ' "$out" && break
        kill -0 "$parlon_service_pid" 2>/dev/null || { echo "parlon-service did not start" >&2; return 1; }
        sleep 0.1
    done
    PARLON_SERVICE="$(sed -n 's/^listening on //p' "$out" | head -n 1)"
    [ -n "$PARLON_SERVICE" ] || { echo "parlon-service did not start" >&2; return 1; }
    export PARLON_SERVICE
}
