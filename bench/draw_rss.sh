#!/usr/bin/env bash
# Peak resident size of DrawDibStretched of tiny files claiming large images, at zoom
# -3, -1000, fitted and onto one row, into a 1024 x 768 canvas, in every stretch mode: one
# process a case, operation and mode, from the native build (or the draw_rss given).
# Fails when any run exceeds the bound (default 64 MB). Not a timed test.
# Usage: bench/draw_rss.sh [bound in MB] [draw_rss program]
set -euo pipefail
cd "$(dirname "$0")/.."
bound_mb=${1:-64}
program=${2:-}
if [ -z "$program" ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target draw_rss -j 4 >/dev/null
    program=build/native/bench/draw_rss
fi

status=0
worst=0
printf '%-36s %-10s %-13s %10s %10s  %s\n' file operation mode "peak KB" "start KB" result
while IFS=$'\t' read -r index name; do
    for operation in draw-3 draw-1000 draw-fit draw-row; do
        for mode in blackonwhite whiteonblack coloroncolor halftone; do
            IFS=$'\t' read -r peak start result < <(WINLAYER_HEADLESS=1 "$program" "$index" "$operation" "$mode")
            printf '%-36s %-10s %-13s %10s %10s  %s\n' "$name" "$operation" "$mode" "$peak" "$start" "$result"
            [ "$peak" -gt "$worst" ] && worst=$peak
            if [ "$peak" -gt $((bound_mb * 1024)) ]; then
                echo "!!! above ${bound_mb} MB"
                status=1
            fi
        done
    done
done < <("$program" list)
echo "largest peak: ${worst} KB (bound ${bound_mb} MB)"
exit $status
