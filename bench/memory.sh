#!/usr/bin/env bash
# Peak resident memory of one conversion each way, beside a bare zlib program doing the same
# compression work (and gzip itself), from /usr/bin/time -v; median of a few runs.
# usage: bench/memory.sh [RUNS]      (default 5)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs=${1:-5}
bench_require "$bench_cli" "$bench_inputs" "$bench_floor"
[ -x /usr/bin/time ] || { echo "error: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
bench_workspace
cd "$bench_work"
"$bench_inputs" .
gzip -dc game1.sgm > game.raw

# peak_kib COMMAND...: median of the peak resident set sizes of `runs` runs, in KiB.
peak_kib() {
  local run
  for ((run = 0; run < runs; run++)); do
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  done | bench_median
}

sv0=$(peak_kib "$bench_cli" to-sv0 -q -f -o out.sv0 game1.sgm)
inflate=$(peak_kib "$bench_floor" inflate game1.sgm)
gunzip=$(peak_kib gzip -dc game1.sgm)
sgm=$(peak_kib "$bench_cli" to-sgm -q -f --rom game.gba -o out1.sgm game.sv0)
deflate=$(peak_kib "$bench_floor" deflate game.raw floor.gz)
gzip6=$(peak_kib gzip -6 -c game.raw)

echo "Peak resident memory, KiB (median of $runs runs)"
printf '%-40s %8s\n' "vantrixer-cli to-sv0" "$sv0"
printf '%-40s %8s\n' "bare zlib: inflate the .sgm" "$inflate"
printf '%-40s %8s\n' "gzip -dc" "$gunzip"
printf '%-40s %8s\n' "vantrixer-cli to-sgm" "$sgm"
printf '%-40s %8s\n' "bare zlib: deflate 739,838 bytes" "$deflate"
printf '%-40s %8s\n' "gzip -6" "$gzip6"
echo
awk -v a="$sv0" -v b="$inflate" 'BEGIN { printf "to-sv0 above bare zlib: %.2f MiB\n", (a - b) / 1024 }'
awk -v a="$sgm" -v b="$deflate" 'BEGIN { printf "to-sgm above bare zlib: %.2f MiB\n", (a - b) / 1024 }'
