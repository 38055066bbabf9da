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
        "gray 4000 4000 g16.png" "gray 8000 8000 g64.png" "rgba16 16000 4000 a64.png" "jpeg 4000 6000 phone.jpg"
        "png 4096 4096 i4096.png" "png 16384 16384 p256.png")
# The jobs: the picture resource, the icon, and a picture for a 2160-line window.
jobs=(picture icon h2160)
for input in "${inputs[@]}"; do
    read -r kind width height name <<<"$input"
    "$maker" "$kind" "$width" "$height" "$work/$name"
done

# name job -> one line "seconds kilobytes" a round
declare -A results
for ((round = 0; round < rounds; round++)); do
    for input in "${inputs[@]}"; do
        read -r _ _ _ name <<<"$input"
        for job in "${jobs[@]}"; do
            out=$work/out.bmp
            arguments=(picture "$work/$name" "$out")
            [ "$job" = icon ] && arguments=(icon "$work/$name" "$work/out.ico")
            [ "$job" = h2160 ] && arguments+=(--height 2160)
            # The 16384 x 16384 PNG is refused: what its refusal costs is measured too.
            /usr/bin/time -o "$work/time" -f "%e %M" "$converter" "${arguments[@]}" >/dev/null 2>&1 || true
            results[$name.$job]+="$(tail -1 "$work/time")"$'\n'
        done
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The last column: the peak less the input file, which the converter holds whole.
printf '%-10s %-8s %10s %12s %8s %8s %14s\n' input job seconds "peak MiB" "x time" "x memory" "less file MiB"
for input in "${inputs[@]}"; do
    read -r _ _ _ name <<<"$input"
    for job in "${jobs[@]}"; do
        seconds=$(printf '%s' "${results[$name.$job]}" | awk '{ print $1 }' | median)
        kib=$(printf '%s' "${results[$name.$job]}" | awk '{ print $2 }' | median)
        base_seconds=$(printf '%s' "${results[base.png.$job]}" | awk '{ print $1 }' | median)
        base_kib=$(printf '%s' "${results[base.png.$job]}" | awk '{ print $2 }' | median)
        bytes=$(stat -c %s "$work/$name")
        awk -v n="$name" -v j="$job" -v s="$seconds" -v k="$kib" -v bs="$base_seconds" -v bk="$base_kib" -v b="$bytes" \
            'BEGIN { printf "%-10s %-8s %10.2f %12.0f %8.1f %8.1f %14.0f\n", n, j, s, k / 1024, s / bs, k / bk, k / 1024 - b / 1048576 }'
    done
done
