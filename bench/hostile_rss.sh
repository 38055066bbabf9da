#!/usr/bin/env bash
# Peak resident size of loading, saving, decoding and drawing (zoom -3 and -1000) each
# hostile image of the test table and each tiny file claiming a large image, one process
# per image and operation, from the native build, with the CPU and wall time of each run.
# Fails when a run exceeds its bound: the given one (default 64 MB), and for a decode
# the device bitmap it must hold plus 16 MB when that is larger. Not a timed test.
# Usage: bench/hostile_rss.sh [bound in MB]
set -euo pipefail
cd "$(dirname "$0")/.."
bound_mb=${1:-64}

cmake --preset native >/dev/null
cmake --build --preset native --target hostile_rss -j 4 >/dev/null
program=build/native/bench/hostile_rss

status=0
worst=0
printf '%-62s %-10s %10s %10s %10s %8s %8s  %s\n' image operation "peak KB" "start KB" "bound KB" "CPU ms" "wall ms" result
while IFS=$'\t' read -r index name; do
    for operation in load save decode draw-3 draw-1000; do
        timing=$(mktemp)
        line=$(WINLAYER_HEADLESS=1 /usr/bin/time -o "$timing" -f '%U %S %e' "$program" "$index" "$operation")
        IFS=$'\t' read -r peak start output result <<<"$line"
        read -r user sys wall <"$timing"
        rm -f "$timing"
        cpu_ms=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
        wall_ms=$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')
        bound=$((bound_mb * 1024))
        [ "$operation" = decode ] && [ $((output + 16 * 1024)) -gt "$bound" ] && bound=$((output + 16 * 1024))
        printf '%-62s %-10s %10s %10s %10s %8s %8s  %s\n' "$name" "$operation" "$peak" "$start" "$bound" \
            "$cpu_ms" "$wall_ms" "$result"
        [ "$peak" -gt "$worst" ] && worst=$peak
        if [ "$peak" -gt "$bound" ]; then
            echo "!!! above ${bound} KB"
            status=1
        fi
    done
done < <("$program" list)
echo "largest peak: ${worst} KB (bound ${bound_mb} MB, decodes their bitmap + 16 MB)"
exit $status
