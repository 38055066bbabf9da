#!/usr/bin/env bash
# Whole-process comparison on the same generated BMP files in one run: our loader
# (LoadDibFile, and with DdbFromDib decoding) against SDL2's SDL_LoadBMP, Pillow and
# ImageMagick, with ratios; then the greeting's own figures, headless.
# Usage: bench/compare.sh [BUILD_DIR]   (default: build/bench; RUNS=N sets the runs per
# command, GREETING_RUNS=N the greeting's). Build first: cmake --build BUILD_DIR --target bench_all
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages" --bench
build=$(cd "${1:-$root/build/bench}" && pwd)
bin=$build/bench
runs=${RUNS:-15}
greeting_runs=${GREETING_RUNS:-5}
sound_ms=4151  # the greeting's clip: 33,208 samples at 8,000 per second

for tool in bench_gen load_dib sdl_load launch_time; do
  [[ -x $bin/$tool ]] || { echo "compare.sh: $bin/$tool is missing; build the bench_all target" >&2; exit 1; }
done

dir=$("$bin/bench_gen")
trap 'rm -rf "$dir"' EXIT
files=(rgb24_8192 pal8_4096 rle8_4096)
declare -A pixels=([rgb24_8192]=$((8192 * 8192)) [pal8_4096]=$((4096 * 4096)) [rle8_4096]=$((4096 * 4096)))

# ---- The peers: each a command line that takes the file last. ----
names=(ours ours_decode sdl sdl_decode)
declare -A cmd=(
  [ours]="$bin/load_dib"
  [ours_decode]="$bin/load_dib --decode"
  [sdl]="$bin/sdl_load"
  [sdl_decode]="$bin/sdl_load --decode"
)
# Diagnostic, not a peer: our decoding with glibc's malloc asking for huge pages, which
# is what the layer's bitmap surfaces lack (see README.md).
names+=(ours_decode_thp)
cmd[ours_decode_thp]="GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $bin/load_dib --decode"
python=/usr/bin/python3
if [[ -x $python ]] && "$python" -c 'import PIL' 2>/dev/null; then
  names+=(pillow)
  cmd[pillow]="$python -c 'import sys;from PIL import Image;Image.open(sys.argv[1]).load()'"
else
  echo "skipped: Pillow (not installed; Debian package python3-pil)"
fi
magick=
for candidate in magick /usr/bin/convert convert; do
  if command -v "$candidate" >/dev/null && "$candidate" -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
    magick=$(command -v "$candidate"); break
  fi
done
if [[ -n $magick ]]; then
  names+=(magick)
  # Read and decode, write nothing.
  cmd[magick]="$magick"
else
  echo "skipped: ImageMagick (not installed; Debian package imagemagick)"
fi

command_for() {  # peer file
  if [[ $1 == magick ]]; then echo "$magick $dir/$2.bmp null:"; else echo "${cmd[$1]} $dir/$2.bmp"; fi
}

# Median wall time of a command in milliseconds: hyperfine when present, else a loop.
if command -v hyperfine >/dev/null; then
  timer="hyperfine ($runs runs, 2 warm-up)"
  median_ms() {
    local csv; csv=$(mktemp)
    hyperfine -N --style none --warmup 2 --runs "$runs" --export-csv "$csv" -- "$1" >/dev/null 2>&1 ||
      hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$csv" -- "$1" >/dev/null
    awk -F, 'NR == 2 { printf "%.2f", $4 * 1000 }' "$csv"  # column 4: median, seconds
    rm -f "$csv"
  }
else
  timer="date +%s%N loop ($runs runs, 2 warm-up; hyperfine not installed: Debian package hyperfine)"
  median_ms() {
    local i t0 t1 times=()
    for i in 1 2; do eval "$1" >/dev/null; done
    for ((i = 0; i < runs; i++)); do
      t0=$(date +%s%N); eval "$1" >/dev/null; t1=$(date +%s%N)
      times+=($(( t1 - t0 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1e6 }'
  }
fi

echo "timer: $timer"
echo "files: $dir ($(cd "$dir" && ls -l "${files[@]/%/.bmp}" | awk '{ printf "%s %d B; ", $9, $5 }'))"
echo
printf '%-12s %-16s %10s %12s %12s\n' file peer median_ms Mpixel/s peak_rss_KiB
declare -A ms
for f in "${files[@]}"; do
  for p in "${names[@]}"; do
    line=$(command_for "$p" "$f")
    ms[$f,$p]=$(median_ms "$line")
    rss=$(eval "$bin/launch_time env $line" | sed -n 's/.*maxrss_kib=\([0-9]*\).*/\1/p')
    printf '%-12s %-16s %10s %12.1f %12s\n' "$f" "$p" "${ms[$f,$p]}" \
      "$(awk -v n="${pixels[$f]}" -v t="${ms[$f,$p]}" 'BEGIN { print n / t / 1000 }')" "$rss"
  done
done

echo
echo "ratios (peer time / our time; above 1: we are faster)"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for f in "${files[@]}"; do
  line="$f: load sdl/ours $(ratio "${ms[$f,sdl]}" "${ms[$f,ours]}")"
  line+=", decode sdl_decode/ours_decode $(ratio "${ms[$f,sdl_decode]}" "${ms[$f,ours_decode]}")"
  line+=", sdl(load)/ours_decode $(ratio "${ms[$f,sdl]}" "${ms[$f,ours_decode]}")"
  line+=" (with huge pages $(ratio "${ms[$f,sdl]}" "${ms[$f,ours_decode_thp]}"))"
  for p in pillow magick; do
    [[ -n ${ms[$f,$p]:-} ]] && line+=", $p/ours_decode $(ratio "${ms[$f,$p]}" "${ms[$f,ours_decode]}")"
  done
  echo "$line"
done

# ---- The greeting, headless: spawn to first paint, and the run beyond its sound. ----
echo
if [[ -x $bin/splash_traced ]]; then
  echo "greeting (headless, $greeting_runs runs; ms from spawn; overhead = total - ${sound_ms} ms)"
  printf '%-4s %9s %9s %12s %12s %9s %10s %9s %9s\n' run start winmain first_paint sound_start sound_ms after_sound total overhead
  for ((i = 1; i <= greeting_runs; i++)); do
    out=$(env -u WINLAYER_CAPTURE WINLAYER_HEADLESS=1 "$bin/launch_time" --trace "$bin/splash_traced")
    get() { grep -oE "(^| )$1=[0-9.]+" <<<"$out" | cut -d= -f2; }
    awk -v i="$i" -v s="$(get start_ms)" -v w="$(get winmain_ms)" -v p="$(get first_paint_ms)" \
        -v a="$(get sound_start_ms)" -v b="$(get sound_end_ms)" -v t="$(get total_ms)" -v snd="$sound_ms" \
        'BEGIN { printf "%-4d %9.2f %9.2f %12.2f %12.2f %9.2f %10.2f %9.2f %9.2f\n", i, s, w, p, a, b - a, t - b, t, t - snd }'
  done
fi
if [[ -x $build/shell/splash ]]; then
  echo "the greeting as shipped (shell/splash, headless): $(for ((i = 1; i <= greeting_runs; i++)); do
    env -u WINLAYER_CAPTURE WINLAYER_HEADLESS=1 "$bin/launch_time" "$build/shell/splash" | sed -n 's/total_ms=\([0-9.]*\) maxrss_kib=\([0-9]*\).*/\1 ms (\2 KiB)/p'
  done | paste -sd ' ')"
fi
