#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `parlon translate` of a large English text against `parlon-service --engine echo`, in both
# transports and at both request sizes (parlon's default against a local service, 32767
# characters, and the component's usual 2048), each side by side with a plain client (curl,
# six connections at once, as the component's network layer uses) fetching requests of the
# same size and number from the same service. Prints, per round, seconds, MB/s of input and
# peak memory, then the medians, the ratios to the plain client of the same request size and,
# per transport and size, one line with its rate against the plain client's and its peak
# against the memory limit.
#
#   bench/large_text/run.sh BUILD_DIR [MEGABYTES] [ROUNDS]
#
# Targets: at least 5 MB/s; peak memory at most 5 x input + 100 MB.
set -euo pipefail

build=${1:?build directory}
megabytes=${2:-20}
rounds=${3:-3}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'kill "$service" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work/text.txt" "$megabytes" <<'PY'
import random, sys
random.seed(1)
words = ("the quick brown fox jumps over lazy dog and then runs into forest where many trees grow "
         "tall under bright summer sky while birds sing songs of joy").split()
limit = int(sys.argv[2]) * 1024 * 1024
rows, size = [], 0
while size < limit:
    row = " ".join(random.choice(words) for _ in range(random.randint(5, 18))).capitalize() + "."
    rows.append(row)
    size += len(row) + 1
open(sys.argv[1], "w").write("\n".join(rows) + "\n")
PY
input_bytes=$(stat -c %s "$work/text.txt")

"$bin/parlon-service" --port 0 --engine echo >"$work/service.out" 2>/dev/null &
service=$!
for _ in $(seq 50); do grep -q listening "$work/service.out" && break; sleep 0.1; done
address=$(sed -n 's/^listening on //p' "$work/service.out")

# The plain client's requests: the text cut into addresses of at most so many characters, as
# the component cuts it (rows joined with " |", split at spaces).
for size in 32767 2048; do
python3 - "$work/text.txt" "$address" "$work/curl-$size.conf" "$size" <<'PY'
import sys, urllib.parse
text, address, out, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
base = address + "/ajax/services/language/translate?v=1.0&langpair=en%7Ces&q="
rows = open(text).read().split("\n")
with open(out, "w") as conf:
    current = base
    for token in " |".join(rows).split(" "):
        piece = urllib.parse.quote_plus(token) + "+"
        if len(current) + len(piece) > limit and len(current) > len(base):
            conf.write('url = "%s"\noutput = "/dev/null"\n' % current)
            current = base
        current += piece
    conf.write('url = "%s"\noutput = "/dev/null"\n' % current)
PY
done
requests=$(grep -c '^url' "$work/curl-32767.conf")
small_requests=$(grep -c '^url' "$work/curl-2048.conf")

export PARLON_HOME="$work/home" XDG_CONFIG_HOME="$work/config" PARLON_SERVICE="$address"
export QT_QPA_PLATFORM=offscreen PARLON_PLATFORM=scripted PARLON_AUDIO=null

measure() { # label command...: prints "label seconds peak_kb"
    local label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>/dev/null || echo "$label failed" >&2
    echo "$label $(cat "$work/time")"
}

echo "input: $input_bytes bytes; $requests requests of up to 32767 characters, $small_requests of up to 2048;" \
    "load: $(uptime | sed 's/.*load average: //')"
: >"$work/results"
for round in $(seq "$rounds"); do
    measure curl curl -s --parallel --parallel-max 6 -K "$work/curl-32767.conf" | tee -a "$work/results"
    measure async "$bin/parlon" --yes translate --from en --to es "$work/text.txt" | tee -a "$work/results"
    if ! tr 'a-z' 'A-Z' <"$work/text.txt" | cmp -s - "$work/out"; then echo "async: the translation differs" >&2; fi
    measure sync "$bin/parlon" --yes translate --from en --to es --sync "$work/text.txt" | tee -a "$work/results"
    measure curl-2048 curl -s --parallel --parallel-max 6 -K "$work/curl-2048.conf" | tee -a "$work/results"
    measure async-2048 "$bin/parlon" --yes translate --max-uri 2048 --from en --to es "$work/text.txt" |
        tee -a "$work/results"
    if ! tr 'a-z' 'A-Z' <"$work/text.txt" | cmp -s - "$work/out"; then echo "async-2048: the translation differs" >&2; fi
    measure sync-2048 "$bin/parlon" --yes translate --max-uri 2048 --from en --to es --sync "$work/text.txt" |
        tee -a "$work/results"
done

python3 - "$work/results" "$input_bytes" <<'PY'
import statistics, sys
results, size = {}, int(sys.argv[2])
for line in open(sys.argv[1]):
    label, seconds, kb = line.split()
    results.setdefault(label, []).append((float(seconds), int(kb)))
median = {k: (statistics.median(s for s, _ in v), statistics.median(m for _, m in v)) for k, v in results.items()}
limit_mb = 5 * size / 1e6 + 100
def peer(label):  # the plain client of the same request size
    return "curl-2048" if label.endswith("-2048") else "curl"
print("%-10s %9s %8s %12s %10s" % ("", "seconds", "MB/s", "peak MB", "x curl"))
for label, (seconds, kb) in median.items():
    print("%-10s %9.2f %8.2f %12.1f %10.2f" % (label, seconds, size / 1e6 / seconds, kb / 1024,
                                             seconds / median[peer(label)][0]))
print("targets: >= 5 MB/s, peak <= %.0f MB" % limit_mb)
for label in ("async", "sync", "async-2048", "sync-2048"):
    if label in median:
        seconds, kb = median[label]
        rate = size / 1e6 / seconds
        curl_rate = size / 1e6 / median[peer(label)][0]
        print("%s: %.2f MB/s = %.2f x %s's rate (%.2f MB/s); peak %.0f MB = %.2f x the limit"
              % (label, rate, rate / curl_rate, peer(label), curl_rate, kb / 1024, kb / 1024 / limit_mb))
PY
