#!/usr/bin/env bash
# Times whole conversions against gzip doing the same compression work, interleaved run by
# run so that both see the same machine load:
#   to-sv0  against  gzip -dc FILE.sgm > /dev/null
#   to-sgm  against  gzip -6 of the same 739,838 uncompressed bytes
# usage: bench/compare.sh [RUNS]     (default 100; VANTRIXER_BENCH_DIR picks the file system)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-100}
bench_require "$bench_cli" "$bench_inputs"
bench_workspace
cd "$bench_work"
"$bench_inputs" .
gzip -dc game1.sgm > game.raw

to_sv0() { "$bench_cli" to-sv0 -q -f -o out.sv0 game1.sgm; }
gunzip_floor() { gzip -dc game1.sgm > /dev/null; }
gunzip_to_file() { gzip -dc game1.sgm > floor.raw; }
to_sgm() { "$bench_cli" to-sgm -q -f --rom game.gba -o out1.sgm game.sv0; }
gzip_floor() { gzip -6 -c game.raw > floor.gz; }
tasks=(to_sv0 gunzip_floor gunzip_to_file to_sgm gzip_floor)

for task in "${tasks[@]}"; do
  "$task"  # once untimed: caches warm, outputs exist
done
for ((run = 0; run < runs; run++)); do
  # Alternate the order so that neither side always runs right after the other.
  if ((run % 2 == 0)); then order=("${tasks[@]}"); else order=(gzip_floor to_sgm gunzip_to_file gunzip_floor to_sv0); fi
  for task in "${order[@]}"; do
    bench_seconds "$task" >> "$task.times"
  done
done

median_ms() { bench_median < "$1.times" | awk '{ printf "%.3f", $1 * 1000 }'; }
ratio() { awk -v a="$(median_ms "$1")" -v b="$(median_ms "$2")" 'BEGIN { printf "%.3f", a / b }'; }

echo "Whole processes, median of $runs interleaved runs, $(bench_cores) cores, files in $(df -T . | awk 'NR == 2 { print $2 }')"
printf '%-44s %9s\n' "command" "ms"
printf '%-44s %9s\n' "vantrixer-cli to-sv0" "$(median_ms to_sv0)"
printf '%-44s %9s\n' "gzip -dc FILE.sgm > /dev/null" "$(median_ms gunzip_floor)"
printf '%-44s %9s\n' "gzip -dc FILE.sgm > FILE (writes its output)" "$(median_ms gunzip_to_file)"
printf '%-44s %9s\n' "vantrixer-cli to-sgm" "$(median_ms to_sgm)"
printf '%-44s %9s\n' "gzip -6 -c FILE > FILE.gz" "$(median_ms gzip_floor)"
echo
echo "ratio to-sv0 / gzip -dc:            $(ratio to_sv0 gunzip_floor)"
echo "ratio to-sv0 / gzip -dc to a file:  $(ratio to_sv0 gunzip_to_file)"
echo "ratio to-sgm / gzip -6:             $(ratio to_sgm gzip_floor)"
