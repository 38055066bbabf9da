#!/usr/bin/env bash
# Whole-process comparison on the same generated BMP files: our loader (LoadDibFile, and
# with DdbFromDib decoding) against Wuffs (one-thread decode to 32-bit BGRA), SDL2's
# SDL_LoadBMP (also with glibc's huge pages), Pillow and ImageMagick, each row saying what
# the command produces, so that like is compared with like. Every command runs on all
# cores and pinned to one (taskset), in three machine states:
#   quiet       nothing of ours besides the commands;
#   busy        every core busy: one spinning shell loop a core, started and stopped here;
#   fragmented  huge pages refused to every command (bench/no_thp: PR_SET_THP_DISABLE),
#               run after the page cache was filled by reading a large file, so that free
#               memory is scarce and in pieces.
# The commands of a table run interleaved (bench/interleave: each once a round, shuffled,
# the same pause before every run). A one-pixel file shows start-up alone. Then the
# greeting's own figures, headless.
# Usage: bench/compare.sh [BUILD_DIR]   (default: build/bench). ROUNDS=N rounds (11),
# PAUSE_MS=N pause before every run (300), SEED=N the shuffle's seed, STATES="quiet busy
# fragmented" the states to run, FILL_MIB=N the page cache filled before the fragmented
# state (half the available memory, at most 8192), CORE=N the core of the one-core runs
# (the last one this shell may use), GREETING_RUNS=N the greeting's rounds (11),
# GREETING_BASELINE=PATH another build's splash_traced to alternate with, FILES="rgb24_1
# ..." the files to run (all four; FILES=rgb24_1 gives start-up alone), STARTUP_BASELINE=PATH
# another build's load_dib, timed beside ours on the one-pixel file. Wuffs is in when
# the build found its release file (the CMake setting SPLASH_WUFFS_RELEASE), else the run
# says it is skipped. Build first: cmake --build BUILD_DIR --target bench_all
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages" --bench
build=$(cd "${1:-$root/build/bench}" && pwd)
bin=$build/bench
rounds=${ROUNDS:-11}
pause_ms=${PAUSE_MS:-300}
states=${STATES:-quiet busy fragmented}
greeting_runs=${GREETING_RUNS:-11}
sound_ms=4151  # the greeting's clip: 33,208 samples at 8,000 per second
core=${CORE:-$(taskset -cp $$ | sed 's/.*[,: -]\([0-9]*\)$/\1/')}

for tool in bench_gen load_dib sdl_load launch_time interleave no_thp trivial; do
  [[ -x $bin/$tool ]] || { echo "compare.sh: $bin/$tool is missing; build the bench_all target" >&2; exit 1; }
done

dir=$("$bin/bench_gen")
spinners=()
stop_spinners() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
  spinners=()
}
trap 'stop_spinners; rm -rf "$dir"' EXIT
declare -A pixels=([rgb24_1]=1 [rgb24_8192]=$((8192 * 8192)) [pal8_4096]=$((4096 * 4096)) [rle8_4096]=$((4096 * 4096)))
read -r -a files <<<"${FILES:-rgb24_1 rgb24_8192 pal8_4096 rle8_4096}"
for f in "${files[@]}"; do
  [[ -n ${pixels[$f]:-} ]] || { echo "compare.sh: FILES names $f; the files are ${!pixels[*]}" >&2; exit 2; }
done

# ---- The peers: a label, what the command leaves in memory, and its command line, which
# takes the file last. Rows with "load" keep the file's own form, the others end with
# 32-bit pixels. ----
names=(ours_load sdl_load ours_decode sdl_decode trivial)
quiet_only=(sdl_load_thp sdl_decode_thp)
huge="GLIBC_TUNABLES=glibc.malloc.hugetlb=1"
declare -A produces=(
  [ours_load]="packed block (the file's bytes)"
  [sdl_load]="surface in the file's form (24-bit pixels or palette indices; RLE expanded)"
  [sdl_load_thp]="the same, glibc malloc on huge pages"
  [ours_decode]="32-bit XRGB pixels (device bitmap)"
  [trivial]="nothing: a trivial C++ program (start-up's floor; one-pixel file only)"
  [sdl_decode]="32-bit XRGB pixels (surface converted to RGB888)"
  [sdl_decode_thp]="the same, glibc malloc on huge pages"
)
declare -A cmd=(
  [ours_load]="$bin/load_dib"
  [sdl_load]="$bin/sdl_load"
  [sdl_load_thp]="$huge $bin/sdl_load"
  [ours_decode]="$bin/load_dib --decode"
  [trivial]="$bin/trivial"
  [sdl_decode]="$bin/sdl_load --decode"
  [sdl_decode_thp]="$huge $bin/sdl_load --decode"
)
# Another build's loader beside ours in the start-up table, so that a change to start-up
# is measured in one run against the build before it.
if [[ -n ${STARTUP_BASELINE:-} ]]; then
  [[ -x $STARTUP_BASELINE ]] || { echo "compare.sh: STARTUP_BASELINE=$STARTUP_BASELINE is not a program" >&2; exit 2; }
  names+=(baseline_decode)
  produces[baseline_decode]="32-bit XRGB pixels, another build's load_dib (STARTUP_BASELINE; one-pixel file only)"
  cmd[baseline_decode]="$STARTUP_BASELINE --decode"
fi
if [[ -x $bin/wuffs_load ]]; then
  names+=(wuffs_decode)
  produces[wuffs_decode]="32-bit BGRA pixels (Wuffs' one-thread decoder, file read through its buffer)"
  cmd[wuffs_decode]="$bin/wuffs_load"
else
  echo "skipped: Wuffs ($bin/wuffs_load not built: set SPLASH_WUFFS_RELEASE to Wuffs' release file wuffs-v0.4.c)"
fi
python=/usr/bin/python3
if [[ -x $python ]] && "$python" -c 'import PIL' 2>/dev/null; then
  quiet_only+=(pillow_load pillow_decode)
  produces[pillow_load]="image in the file's mode (RGB held as 4 bytes a pixel, or palette indices)"
  produces[pillow_decode]="32-bit pixels (converted to RGB, 4 bytes a pixel)"
  cmd[pillow_load]="$python -c 'import sys;from PIL import Image;Image.open(sys.argv[1]).load()'"
  cmd[pillow_decode]="$python -c \"import sys;from PIL import Image;Image.open(sys.argv[1]).convert('RGB')\""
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
  quiet_only+=(magick)
  produces[magick]="pixel cache, 16-bit channels (read and decode, write nothing)"
  cmd[magick]="$magick"
else
  echo "skipped: ImageMagick (not installed; Debian package imagemagick)"
fi

# The command line of a peer on a file in a state, on all cores or on one: environment
# words first, then the wrappers (taskset, no_thp), then the program.
command_for() {  # peer file state cores
  local line words=() envs=() prefix=()
  if [[ $1 == magick ]]; then line="$magick $dir/$2.bmp null:"; else line="${cmd[$1]} $dir/$2.bmp"; fi
  [[ $4 == one ]] && prefix+=(taskset -c "$core")
  [[ $3 == fragmented ]] && prefix+=("$bin/no_thp")
  read -r -a words <<<"$line"
  while [[ ${words[0]} == *=* && ${words[0]} != */* ]]; do envs+=("${words[0]}"); words=("${words[@]:1}"); done
  if [[ $1 == pillow_* ]]; then
    echo "${envs[*]} ${prefix[*]} $line"  # the quoted program text stays whole
  else
    echo "${envs[*]} ${prefix[*]} ${words[*]}"
  fi
}

# What each peer is compared with: loads with our load, decodes with our decode, on the
# same cores.
baseline_of() { case $1 in *_load|*_load_*) echo ours_load ;; *) echo ours_decode ;; esac; }

enter_state() {
  case $1 in
    busy)
      for ((i = 0; i < $(nproc); i++)); do (while :; do :; done) & spinners+=($!); done
      sleep 1 ;;
    fragmented)
      local avail fill
      avail=$(awk '/MemAvailable/ { print int($2 / 1024) }' /proc/meminfo)
      fill=${FILL_MIB:-$((avail / 2 < 8192 ? avail / 2 : 8192))}
      echo "filling the page cache: $fill MiB written and read back"
      dd if=/dev/zero of="$dir/fill" bs=1M count="$fill" status=none
      cat "$dir/fill" >/dev/null
      rm -f "$dir/fill" ;;
  esac
}

echo "runner: bench/interleave, $rounds rounds after 1 warm-up, ${pause_ms} ms pause before every run; one core: $core"
echo "files: $dir ($(cd "$dir" && ls -l "${files[@]/%/.bmp}" | awk '{ printf "%s %d B; ", $9, $5 }'))"
echo "machine: $(nproc) cores; $(sed 's/ [0-9]*\/.*//' /proc/loadavg) load average (1, 5, 15 min) at the start"
echo "huge pages: enabled $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null), defrag $(cat /sys/kernel/mm/transparent_hugepage/defrag 2>/dev/null)"
echo "free page reporting to the host: order $(cat /sys/module/page_reporting/parameters/page_reporting_order 2>/dev/null || echo "none (no such module)")"
declare -A med p90
verdicts=()
startup=()
for state in $states; do
  echo
  echo "## state: $state"
  enter_state "$state"
  peers=("${names[@]}")
  [[ $state == quiet ]] && peers+=("${quiet_only[@]}")
  for f in "${files[@]}"; do
    list=$(mktemp)
    for p in "${peers[@]}"; do
      [[ ($p == trivial || $p == baseline_decode) && $f != rgb24_1 ]] && continue
      for cores in all one; do printf '%s\t%s\n' "$p@$cores" "$(command_for "$p" "$f" "$state" "$cores")" >>"$list"; done
    done
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    out=$("$bin/interleave" --rounds "$rounds" --pause-ms "$pause_ms" ${SEED:+--seed "$SEED"} "$list")
    rm -f "$list"
    echo
    echo "### $f, $state ($(sed -n 's/^# \(.*seed [0-9]*\)$/\1/p' <<<"$out"); load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after)"
    echo
    echo "| peer | cores | produces | median ms | p90 ms | min-max ms | CPU ms | Mpixel/s | peak RSS MiB | vs ours, median | vs ours, p90 |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
    while IFS=$'\t' read -r label runs median q1 q3 lo hi rss cpu p; do
      [[ $label == \#* ]] && continue
      med[$f,$label]=$median
      p90[$f,$label]=$p
    done <<<"$out"
    while IFS=$'\t' read -r label runs median q1 q3 lo hi rss cpu p; do
      [[ $label == \#* ]] && continue
      peer=${label%@*} cores=${label#*@}
      base=$(baseline_of "$peer")@$cores
      awk -v l="$peer" -v c="$cores" -v what="${produces[$peer]}" -v m="$median" -v p="$p" -v lo="$lo" -v hi="$hi" \
          -v rss="$rss" -v cpu="$cpu" -v n="${pixels[$f]}" -v b="${med[$f,$base]}" -v bp="${p90[$f,$base]}" \
          -v self="$([[ $label == "$base" ]] && echo 1 || echo 0)" -v base="${base%@*}" \
          'BEGIN { r = self ? "baseline" : sprintf("%.2fx %s", m / b, base);
                   rp = self ? "baseline" : sprintf("%.2fx", p / bp);
                   rate = (n > 1) ? sprintf("%.1f", n / m / 1000) : "-";
                   printf "| %s | %s | %s | %.2f | %.2f | %.2f-%.2f | %.1f | %s | %.1f | %s | %s |\n", l, c, what, m, p, lo, hi, cpu, rate, rss / 1024, r, rp }'
    done <<<"$out"
    if [[ $f == rgb24_1 ]]; then
      for cores in all one; do
        startup+=("$(awk -v s="$state" -v c="$cores" -v m="${med[$f,ours_decode@$cores]}" -v p="${p90[$f,ours_decode@$cores]}" \
          -v tm="${med[$f,trivial@$cores]}" -v tp="${p90[$f,trivial@$cores]}" \
          -v bm="${med[$f,baseline_decode@$cores]:-}" -v bp="${p90[$f,baseline_decode@$cores]:-}" \
          'BEGIN { printf "| %s | %s | %.2f | %.2f | %.2fx | %.2fx |", s, c, m, tm, m / tm, p / tp
                   if (bm != "") printf " %.2f | %.2fx | %.2fx |", bm, bm / tm, bp / tp }')")
      done
    fi
    for peer in wuffs_decode sdl_decode; do
      [[ -n ${med[$f,$peer@all]:-} && $f != rgb24_1 ]] || continue
      for cores in all one; do
        verdicts+=("$(awk -v s="$state" -v f="$f" -v peer="$peer" -v c="$cores" \
          -v m="${med[$f,$peer@$cores]}" -v p="${p90[$f,$peer@$cores]}" -v bm="${med[$f,ours_decode@$cores]}" \
          -v bp="${p90[$f,ours_decode@$cores]}" \
          'BEGIN { printf "| %s | %s | %s | %s | %.2fx | %.2fx |", s, f, peer, c, m / bm, p / bp }')")
      done
    done
  done
  stop_spinners
done

echo
echo "vs ours: the peer's figure over ours for the same product on the same cores (above 1: we are faster)"
if ((${#verdicts[@]})); then
  echo
  echo "### Against the decoding peers: their time over ours"
  echo
  echo "| state | image | peer | cores | median | p90 |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${verdicts[@]}"
fi
echo
echo "### Start-up: a one-pixel file loaded and decoded against a trivial C++ program"
echo
if [[ -n ${STARTUP_BASELINE:-} ]]; then
  echo "| state | cores | ours median ms | trivial median ms | ours / trivial, median | p90 | baseline median ms | baseline / trivial, median | p90 |"
  echo "|---|---|---|---|---|---|---|---|---|"
else
  echo "| state | cores | ours median ms | trivial median ms | ours / trivial, median | p90 |"
  echo "|---|---|---|---|---|---|"
fi
printf '%s\n' "${startup[@]}"

# ---- The greeting, headless: spawn to first paint, and the run beyond its sound. ----
# Each run after a 0.5 s pause, cold as a greeting starts. GREETING_BASELINE=PATH names
# another build's splash_traced; the two then alternate, in a shuffled order each round,
# so that both meet the machine in the same state.
echo
if [[ -x $bin/splash_traced ]]; then
  greeting_bins=("$bin/splash_traced")
  [[ -n ${GREETING_BASELINE:-} ]] && greeting_bins+=("$GREETING_BASELINE")
  echo "greeting (headless, $greeting_runs rounds, 0.5 s pause before each run; ms from spawn; overhead = total - ${sound_ms} ms; CPU: the whole run's user and system time)"
  for ((i = 1; i <= greeting_runs; i++)); do
    for b in $(printf '%s\n' "${greeting_bins[@]}" | shuf); do
      sleep 0.5
      out=$(env -u WINLAYER_CAPTURE WINLAYER_HEADLESS=1 "$bin/launch_time" --trace "$b")
      [[ $b == "$bin/splash_traced" ]] && label=this_build || label=baseline
      echo "$label $out"
    done
  done | awk -v snd="$sound_ms" '
    { for (f = 2; f <= NF; f++) { split($f, kv, "="); v[kv[1]] = kv[2] }
      n = $1; c[n]++
      s[n, c[n]] = v["start_ms"]; p[n, c[n]] = v["first_paint_ms"]
      a[n, c[n]] = v["total_ms"] - v["sound_end_ms"]; o[n, c[n]] = v["total_ms"] - snd; u[n, c[n]] = v["cpu_ms"] }
    function median(arr, n, k,   i, j, t, x) {
      for (i = 1; i <= k; i++) x[i] = arr[n, i]
      for (i = 2; i <= k; i++) for (j = i; j > 1 && x[j - 1] > x[j]; j--) { t = x[j]; x[j] = x[j - 1]; x[j - 1] = t }
      return k % 2 ? x[(k + 1) / 2] : (x[k / 2] + x[k / 2 + 1]) / 2
    }
    function range(arr, n, k,   i, lo, hi) {
      lo = hi = arr[n, 1]
      for (i = 2; i <= k; i++) { if (arr[n, i] < lo) lo = arr[n, i]; if (arr[n, i] > hi) hi = arr[n, i] }
      return sprintf("%.2f-%.2f", lo, hi)
    }
    END {
      printf "%-10s %5s %18s %18s %18s %18s %18s\n", "build", "runs", "main starts", "first paint", "after the sound", "overhead", "CPU"
      for (n in c)
        printf "%-10s %5d %7.2f %10s %7.2f %10s %7.2f %10s %7.2f %10s %7.2f %10s\n", n, c[n],
               median(s, n, c[n]), range(s, n, c[n]), median(p, n, c[n]), range(p, n, c[n]),
               median(a, n, c[n]), range(a, n, c[n]), median(o, n, c[n]), range(o, n, c[n]),
               median(u, n, c[n]), range(u, n, c[n])
      print "(medians, then min-max)"
    }'
fi
if [[ -x $build/shell/splash ]]; then
  echo "the greeting as shipped (shell/splash, headless): $(for ((i = 1; i <= greeting_runs; i++)); do
    env -u WINLAYER_CAPTURE WINLAYER_HEADLESS=1 "$bin/launch_time" "$build/shell/splash" | sed -n 's/total_ms=\([0-9.]*\) maxrss_kib=\([0-9]*\).*/\1 ms (\2 KiB)/p'
  done | paste -sd ' ')"
fi
