#!/usr/bin/env bash
# The floor that fresh memory sets on one core. A decode must write every byte of memory
# the process has never touched: ours fills the packed DIB (the file's bytes, a complete
# block before the decode starts) and then the 32-bit bitmap; Wuffs streams the file
# through a small buffer and fills only its 32-bit pixels. bench/fault_mem writes that
# many MiB of fresh memory and nothing else: on 4 KiB pages with a fault a page, as a
# plain malloc gets them; backed in one call first (--populate), as the layer backs its
# large blocks; and on huge pages where the kernel has them. The decoders run beside it. Every command is pinned
# to one core and the commands run interleaved (bench/interleave: each once a round,
# shuffled, the same pause before every run); each row's figure is set over Wuffs' of the
# same run.
# Usage: bench/memory_floor.sh [BUILD_DIR]   (default: build/bench). ROUNDS=N rounds (11),
# PAUSE_MS=N pause before every run (300), SEED=N the shuffle's seed, CORE=N the core (the
# last one this shell may use). Build first: cmake --build BUILD_DIR --target bench_all
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
bin=$build/bench
rounds=${ROUNDS:-11}
pause_ms=${PAUSE_MS:-300}
core=${CORE:-$(taskset -cp $$ | sed 's/.*[,: -]\([0-9]*\)$/\1/')}
for tool in bench_gen load_dib interleave fault_mem wuffs_load; do
  [[ -x $bin/$tool ]] || { echo "memory_floor.sh: $bin/$tool is missing; build the bench_all target (Wuffs needs SPLASH_WUFFS_RELEASE)" >&2; exit 1; }
done

dir=$("$bin/bench_gen")
list=$(mktemp)
trap 'rm -rf "$dir" "$list"' EXIT
declare -A width=([rgb24_8192]=8192 [pal8_4096]=4096)

echo "runner: bench/interleave, $rounds rounds after 1 warm-up, ${pause_ms} ms pause before every run; all commands on core $core"
echo "machine: $(nproc) cores; $(sed 's/ [0-9]*\/.*//' /proc/loadavg) load average (1, 5, 15 min) at the start"
echo "huge pages: enabled $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null), defrag $(cat /sys/kernel/mm/transparent_hugepage/defrag 2>/dev/null)"
for f in rgb24_8192 pal8_4096; do
  file_bytes=$(stat -c %s "$dir/$f.bmp")
  bitmap_mib=$((width[$f] * width[$f] * 4 >> 20))
  ours_mib=$(((file_bytes + (1 << 20) - 1 >> 20) + bitmap_mib))
  pin="taskset -c $core"
  {
    printf 'wuffs_decode\t%s %s/wuffs_load %s\n' "$pin" "$bin" "$dir/$f.bmp"
    printf 'ours_decode\t%s %s/load_dib --decode %s\n' "$pin" "$bin" "$dir/$f.bmp"
    printf 'ours_decode_4k\t%s %s/load_dib --decode --4k-pages %s\n' "$pin" "$bin" "$dir/$f.bmp"
    for mib in "$ours_mib" "$bitmap_mib"; do
      printf 'fresh_%s_small\t%s %s/fault_mem --small %s\n' "$mib" "$pin" "$bin" "$mib"
      printf 'fresh_%s_small_populated\t%s %s/fault_mem --small --populate %s\n' "$mib" "$pin" "$bin" "$mib"
      printf 'fresh_%s_huge_populated\t%s %s/fault_mem --huge --populate %s\n' "$mib" "$pin" "$bin" "$mib"
    done
  } >"$list"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  out=$("$bin/interleave" --rounds "$rounds" --pause-ms "$pause_ms" ${SEED:+--seed "$SEED"} "$list")
  echo
  echo "### $f: ours fills $ours_mib MiB of fresh memory (packed DIB, then bitmap), Wuffs $bitmap_mib MiB (pixels)"
  echo "($(sed -n 's/^# \(.*seed [0-9]*\)$/\1/p' <<<"$out"); load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after)"
  echo
  echo "| command | what it does | median ms | p90 ms | min-max ms | CPU ms | Wuffs / this, median | p90 |"
  echo "|---|---|---|---|---|---|---|---|"
  wuffs_line=$(grep -P '^wuffs_decode\t' <<<"$out")
  wm=$(cut -f3 <<<"$wuffs_line") wp=$(cut -f10 <<<"$wuffs_line")
  while IFS=$'\t' read -r label runs median q1 q3 lo hi rss cpu p; do
    [[ $label == \#* ]] && continue
    case $label in
      wuffs_decode) what="Wuffs' decode to 32-bit pixels (its malloc: 4 KiB pages)" ;;
      ours_decode) what="LoadDibFile + DdbFromDib (huge pages where free ones are at hand)" ;;
      ours_decode_4k) what="the same, huge pages refused (4 KiB pages)" ;;
      fresh_*_small) what="writes ${label//[^0-9]/} MiB of fresh memory, 4 KiB pages, a fault a page" ;;
      fresh_*_small_populated) what="the same, backed in one call first (as the layer backs its blocks)" ;;
      fresh_*_huge_populated) what="the same on huge pages where the kernel has them, backed in one call" ;;
    esac
    awk -v l="$label" -v what="$what" -v m="$median" -v p="$p" -v lo="$lo" -v hi="$hi" -v cpu="$cpu" -v wm="$wm" -v wp="$wp" \
      'BEGIN { printf "| %s | %s | %.1f | %.1f | %.1f-%.1f | %.1f | %.2fx | %.2fx |\n", l, what, m, p, lo, hi, cpu, wm / m, wp / p }'
  done < <(sort <<<"$out")
done
echo
echo "Wuffs / this: Wuffs' whole decode over the row's time (above 1: the row takes less time than Wuffs)."
echo "Where writing ours' fresh memory alone takes longer than Wuffs' whole decode, one core cannot be ahead of Wuffs while the packed DIB is filled whole before the decode."
