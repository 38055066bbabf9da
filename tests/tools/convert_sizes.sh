#!/usr/bin/env bash
# The README's table of conversion time and peak memory: splashconv's picture and icon
# jobs on large inputs made by big_picture, rounds interleaved (every input once a
# round) so that a busy machine weighs on all alike, with a 1-megapixel PNG as the
# baseline of each round. Prints medians and their ratios to the baseline.
# Usage: tests/tools/convert_sizes.sh BUILD_DIR [ROUNDS] (BUILD_DIR: build/native)
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-3}
converter=$build/tools/splashconv
maker=$build/tests/tools/big_picture
work=$(mktemp -d "${TMPDIR:-/tmp}/convert-sizes.XXXXXX")
trap 'rm -rf "$work"' EXIT

inputs=("png 1024 1024 base.png" "jpeg 8192 8192 p64.jpg" "png 8192 8192 p64.png" "webp 8192 8192 p64.webp"
        "gray 4000 4000 g16.png" "png 4096 4096 i4096.png" "png 16384 16384 p256.png")
for input in "${inputs[@]}"; do
    read -r kind width height name <<<"$input"
    "$maker" "$kind" "$width" "$height" "$work/$name"
done

# name job -> one line "seconds kilobytes" a round
declare -A results
for ((round = 0; round < rounds; round++)); do
    for input in "${inputs[@]}"; do
        read -r _ _ _ name <<<"$input"
        for job in picture icon; do
            out=$work/out.bmp
            [ "$job" = icon ] && out=$work/out.ico
            # The 16384 x 16384 PNG is refused: what its refusal costs is measured too.
            /usr/bin/time -o "$work/time" -f "%e %M" "$converter" "$job" "$work/$name" "$out" >/dev/null 2>&1 || true
            results[$name.$job]+="$(tail -1 "$work/time")"$'\n'
        done
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-10s %-8s %10s %12s %8s %8s\n' input job seconds "peak MiB" "x time" "x memory"
for input in "${inputs[@]}"; do
    read -r _ _ _ name <<<"$input"
    for job in picture icon; do
        seconds=$(printf '%s' "${results[$name.$job]}" | awk '{ print $1 }' | median)
        kib=$(printf '%s' "${results[$name.$job]}" | awk '{ print $2 }' | median)
        base_seconds=$(printf '%s' "${results[base.png.$job]}" | awk '{ print $1 }' | median)
        base_kib=$(printf '%s' "${results[base.png.$job]}" | awk '{ print $2 }' | median)
        awk -v n="$name" -v j="$job" -v s="$seconds" -v k="$kib" -v bs="$base_seconds" -v bk="$base_kib" \
            'BEGIN { printf "%-10s %-8s %10.2f %12.0f %8.1f %8.1f\n", n, j, s, k / 1024, s / bs, k / bk }'
    done
done
