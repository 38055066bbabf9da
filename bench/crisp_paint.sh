#!/usr/bin/env bash
# The crisp greeting's first paint against the shipped one's, measured in the same run:
# for each screen, ROUNDS rounds each run both builds' splash_traced headless in a fresh
# order, and the script prints the median time from the program's start to the end of
# the picture window's first paint, with the ratio to the shipped build's.
# Usage: bench/crisp_paint.sh SHIPPED_BUILD CRISP_BUILD [WxH ...]   (ROUNDS=9 by default)
# Each build needs the targets splash_traced and launch_time.
set -eu
shipped=$1 crisp=$2
shift 2
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(3840x2160)
rounds=${ROUNDS:-9}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
paint() {  # build screen -> ms from the start mark to the end of the first paint
    WINLAYER_HEADLESS=1 WINLAYER_SCREEN=$2 "$1/bench/launch_time" --trace "$1/bench/splash_traced" |
        tr ' ' '\n' | awk -F= '$1 == "start_ms" {s = $2} $1 == "first_paint_ms" {p = $2} END {printf "%.3f\n", p - s}'
}
printf '| screen | shipped: first paint | crisp: first paint | ratio |\n|---|---|---|---|\n'
for screen in "${screens[@]}"; do
    a=() b=()
    for ((r = 0; r < rounds; r++)); do
        if ((RANDOM % 2)); then
            a+=("$(paint "$shipped" "$screen")") b+=("$(paint "$crisp" "$screen")")
        else
            b+=("$(paint "$crisp" "$screen")") a+=("$(paint "$shipped" "$screen")")
        fi
    done
    ma=$(printf '%s\n' "${a[@]}" | median) mb=$(printf '%s\n' "${b[@]}" | median)
    printf '| %s | %.1f ms | %.1f ms | x%.2f |\n' "$screen" "$ma" "$mb" "$(echo "$mb / $ma" | bc -l)"
done
