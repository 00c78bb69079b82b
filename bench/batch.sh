#!/usr/bin/env bash
# Converts a batch of states with -j 1 and with -j N, each way, draws their pictures
# (preview) so too, and prints the speed-up against
# -j 1 (the aim: at least 6 at -j 8 and 8 at -j 16 on the disk), once on the disk the outputs
# are written to and once on tmpfs, in one run. Beside it, the same files split over N
# separate vantrixer-cli processes, N bare zlib processes doing the same zlib work (how far
# the machine itself scales), and dd writing and flushing as many .sv0-sized files (how fast
# the disk takes them). Runs alternate between the settings.
# usage: bench/batch.sh [FILES] [N,N,...] [RUNS]   (defaults: 800 files, N = 8,16 (at most
# twice the cores), 3 runs; VANTRIXER_BENCH_DIR picks the disk, VANTRIXER_BENCH_TMPFS the
# tmpfs (default /dev/shm; "none" leaves it out))
set -euo pipefail
source "$(dirname "$0")/lib.sh"
files=${1:-800}
cores=$(bench_cores)
IFS=, read -r -a counts <<< "${2:-8,16}"
runs=${3:-3}
bench_require "$bench_cli" "$bench_inputs" "$bench_floor"
tmpfs=${VANTRIXER_BENCH_TMPFS:-/dev/shm}
if [ -z "${VANTRIXER_BENCH_IN_ONE:-}" ]; then
  # Once on the disk, once on tmpfs: the same script again, each in a workspace of its own.
  VANTRIXER_BENCH_IN_ONE=1 bash "$0" "$files" "${2:-8,16}" "$runs"
  if [ "$tmpfs" != none ] && [ -d "$tmpfs" ]; then
    echo
    VANTRIXER_BENCH_IN_ONE=1 VANTRIXER_BENCH_DIR=$tmpfs bash "$0" "$files" "${2:-8,16}" "$runs"
  fi
  exit
fi
bench_workspace
cd "$bench_work"
"$bench_inputs" .
gzip -dc game1.sgm > game.raw
mkdir sgm sv0 floor disk
for ((i = 1; i <= files; i++)); do
  name=$(printf 'game%04d_' "$i")
  cp game1.sgm "sgm/${name}1.sgm"
  cp game.sv0 "sv0/$name.sv0"
  echo "floor/$name.gz" >> floor-outputs
  echo "disk/$name.sv0" >> disk-outputs
done

to_sv0() { "$bench_cli" to-sv0 -q -f -j "$1" --out-dir out-sv0 sgm/*.sgm; }
# The .sgm outputs are not named after the cartridge, so each draws a warning that the VBA
# emulator will not find it: kept out of the report, shown only when a run fails.
quietly() { "$@" 2>>warnings.log || { tail -n 5 warnings.log >&2; return 1; }; }
to_sgm() { quietly "$bench_cli" to-sgm -q -f -j "$1" --rom game.gba --out-dir out-sgm sv0/*.sv0; }
preview() { "$bench_cli" preview -q -f -j "$1" --out-dir out-png sgm/*.sgm; }
# The same files split evenly over N processes of one thread each.
share() { echo $(((files + $1 - 1) / $1)); }
split_sv0() { printf '%s\n' sgm/*.sgm | xargs -P "$1" -n "$(share "$1")" "$bench_cli" to-sv0 -q -f -j 1 --out-dir out-sv0; }
split_sgm() { printf '%s\n' sv0/*.sv0 | quietly xargs -P "$1" -n "$(share "$1")" "$bench_cli" to-sgm -q -f -j 1 --rom game.gba --out-dir out-sgm; }
inflate_floor() { printf '%s\n' sgm/*.sgm | xargs -P "$1" -n "$(share "$1")" "$bench_floor" inflate; }
deflate_floor() { xargs -P "$1" -n "$(share "$1")" "$bench_floor" deflate game.raw < floor-outputs; }
disk_floor() { xargs -P "$1" -I '{}' dd if=game.sv0 of='{}' bs=1M conv=fsync status=none < disk-outputs; }
directions=(to_sv0 split_sv0 inflate_floor disk_floor to_sgm split_sgm deflate_floor preview)

for direction in "${directions[@]}"; do
  "$direction" 2  # untimed: caches warm, outputs exist
done
for ((run = 0; run < runs; run++)); do
  for direction in "${directions[@]}"; do
    bench_seconds "$direction" 1 >> "$direction.1.times"
    for n in "${counts[@]}"; do
      ((n <= 2 * cores)) && bench_seconds "$direction" "$n" >> "$direction.$n.times"
    done
  done
done

echo "Batches of $files files, median of $runs runs, $cores cores, files in $(df -T . | awk 'NR == 2 { print $2 }')"
for direction in "${directions[@]}"; do
  case $direction in
    to_sv0) label="vantrixer-cli to-sv0" ;;
    split_sv0) label="  N processes, -j 1" ;;
    to_sgm) label="vantrixer-cli to-sgm" ;;
    split_sgm) label="  N processes, -j 1" ;;
    inflate_floor) label="bare zlib inflate" ;;
    deflate_floor) label="bare zlib deflate" ;;
    preview) label="vantrixer-cli preview" ;;
    disk_floor) label="dd + flush, .sv0 size" ;;
  esac
  one=$(bench_median < "$direction.1.times")
  for n in "${counts[@]}"; do
    [ -f "$direction.$n.times" ] || continue
    many=$(bench_median < "$direction.$n.times")
    awk -v d="$label" -v f="$files" -v n="$n" -v a="$one" -v b="$many" 'BEGIN {
      printf "%-21s -j 1 %.2f s, -j %d %.3f s (%.0f files/s): speed-up %.2f = %.2f x N\n",
             d, a, n, b, f / b, a / b, a / b / n }'
  done
done
