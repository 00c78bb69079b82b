#!/usr/bin/env bash
# Times whole conversions against programs doing the same compression work, interleaved run
# by run so that all see the same machine load:
#   to-sv0  against  gzip -dc FILE.sgm > /dev/null, and a bare libdeflate program that
#                    inflates the same file and writes and flushes the .sv0's 505,766 bytes
#   to-sgm  against  gzip -6 of the same 739,838 uncompressed bytes, and a bare libdeflate
#                    program that deflates them at level 6 into a flushed file
#   --version against  /bin/true: what a bare start costs beyond any process's
# It also sets the size of a written .sgm beside zlib's at level 6 on the same content.
# VANTRIXER_BENCH_OTHER_CLI names a second vantrixer-cli (an earlier build) timed alongside.
# usage: bench/compare.sh [RUNS]     (default 100; VANTRIXER_BENCH_DIR picks the file system)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-100}
other=${VANTRIXER_BENCH_OTHER_CLI:-}
bench_require "$bench_cli" "$bench_inputs" "$bench_libdeflate" ${other:+"$other"}
bench_workspace
cd "$bench_work"
"$bench_inputs" .
gzip -dc game1.sgm > game.raw
sv0_bytes=$(stat -c %s game.sv0)

to_sv0() { "$bench_cli" to-sv0 -q -f -o out.sv0 game1.sgm; }
gunzip_floor() { gzip -dc game1.sgm > /dev/null; }
gunzip_to_file() { gzip -dc game1.sgm > floor.raw; }
inflate_floor() { "$bench_libdeflate" inflate game1.sgm floor.sv0 "$sv0_bytes"; }
to_sgm() { "$bench_cli" to-sgm -q -f --rom game.gba -o out1.sgm game.sv0; }
gzip_floor() { gzip -6 -c game.raw > floor.gz; }
deflate_floor() { "$bench_libdeflate" deflate game.raw floor-libdeflate.gz; }
bare_start() { "$bench_cli" --version > /dev/null; }
true_floor() { /bin/true; }
other_to_sv0() { "$other" to-sv0 -q -f -o other.sv0 game1.sgm; }
other_to_sgm() { "$other" to-sgm -q -f --rom game.gba -o other1.sgm game.sv0; }
tasks=(to_sv0 gunzip_floor gunzip_to_file inflate_floor to_sgm gzip_floor deflate_floor bare_start true_floor)
[ -z "$other" ] || tasks+=(other_to_sv0 other_to_sgm)

for task in "${tasks[@]}"; do
  "$task"  # once untimed: caches warm, outputs exist
done
for ((run = 0; run < runs; run++)); do
  # Alternate the order so that no task always runs right after the same other one.
  order=("${tasks[@]}")
  if ((run % 2 == 1)); then
    order=()
    for ((i = ${#tasks[@]} - 1; i >= 0; i--)); do order+=("${tasks[i]}"); done
  fi
  for task in "${order[@]}"; do
    bench_seconds "$task" >> "$task.times"
  done
done

median_ms() { bench_median < "$1.times" | awk '{ printf "%.3f", $1 * 1000 }'; }
# The spread: the middle half of the runs (first to third quartile), in ms.
quartiles_ms() {
  sort -g "$1.times" | awk '{ v[NR] = $1 } END { printf "%.2f-%.2f", v[int(NR / 4) + 1] * 1000, v[int(3 * NR / 4) + 1] * 1000 }'
}
ratio() { awk -v a="$(median_ms "$1")" -v b="$(median_ms "$2")" 'BEGIN { printf "%.3f", a / b }'; }
row() { printf '%-52s %9s %13s\n' "$1" "$(median_ms "$2")" "$(quartiles_ms "$2")"; }

echo "Whole processes, median of $runs interleaved runs, $(bench_cores) cores, files in $(df -T . | awk 'NR == 2 { print $2 }')"
printf '%-52s %9s %13s\n' "command" "ms" "middle half"
row "vantrixer-cli to-sv0" to_sv0
row "gzip -dc FILE.sgm > /dev/null" gunzip_floor
row "gzip -dc FILE.sgm > FILE (writes its output)" gunzip_to_file
row "bare libdeflate: inflate, durable write $sv0_bytes B" inflate_floor
row "vantrixer-cli to-sgm" to_sgm
row "gzip -6 -c FILE > FILE.gz" gzip_floor
row "bare libdeflate: deflate -6, durable write" deflate_floor
row "vantrixer-cli --version" bare_start
row "/bin/true" true_floor
if [ -n "$other" ]; then
  row "other build: to-sv0" other_to_sv0
  row "other build: to-sgm" other_to_sgm
fi
echo
echo "ratio to-sv0 / gzip -dc:              $(ratio to_sv0 gunzip_floor)   (goal <= 1.0)"
echo "ratio to-sv0 / gzip -dc to a file:    $(ratio to_sv0 gunzip_to_file)"
echo "ratio to-sv0 / bare libdeflate:       $(ratio to_sv0 inflate_floor)   (goal <= 1.15)"
echo "ratio to-sgm / gzip -6:               $(ratio to_sgm gzip_floor)   (goal <= 0.75)"
echo "ratio to-sgm / bare libdeflate:       $(ratio to_sgm deflate_floor)   (goal <= 1.10)"
echo "ratio --version / /bin/true:          $(ratio bare_start true_floor)"
if [ -n "$other" ]; then
  echo "ratio to-sv0 / other build:           $(ratio to_sv0 other_to_sv0)"
  echo "ratio to-sgm / other build:           $(ratio to_sgm other_to_sgm)"
fi
zlib6=$(gzip -6 -c game.raw | wc -c)
echo "written .sgm: $(stat -c %s out1.sgm) bytes; zlib level 6 (gzip -6) of the same content: $zlib6 bytes (goal: no larger)"
