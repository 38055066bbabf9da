#!/usr/bin/env bash
# Peak resident size of loading, saving, decoding and drawing (zoom -3 and -1000) each
# hostile image of the test table, one process per image and operation, from the native
# build. Fails when any run exceeds the bound (default 64 MB). Not a timed test.
# Usage: bench/hostile_rss.sh [bound in MB]
set -euo pipefail
cd "$(dirname "$0")/.."
bound_mb=${1:-64}

cmake --preset native >/dev/null
cmake --build --preset native --target hostile_rss -j 4 >/dev/null
program=build/native/bench/hostile_rss

status=0
worst=0
printf '%-58s %-10s %10s %10s  %s\n' image operation "peak KB" "start KB" result
while IFS=$'\t' read -r index name; do
    for operation in load save decode draw-3 draw-1000; do
        IFS=$'\t' read -r peak start result < <(WINLAYER_HEADLESS=1 "$program" "$index" "$operation")
        printf '%-58s %-10s %10s %10s  %s\n' "$name" "$operation" "$peak" "$start" "$result"
        [ "$peak" -gt "$worst" ] && worst=$peak
        if [ "$peak" -gt $((bound_mb * 1024)) ]; then
            echo "!!! above ${bound_mb} MB"
            status=1
        fi
    done
done < <("$program" list)
echo "largest peak: ${worst} KB (bound ${bound_mb} MB)"
exit $status
