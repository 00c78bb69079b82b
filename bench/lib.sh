# shellcheck shell=bash disable=SC2034  # sourced: the variables are used by the scripts
# Sourced by the benchmark scripts: where the programs are, a folder for the inputs, and the
# arithmetic that bash cannot do.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=${VANTRIXER_BENCH_BUILD:-$bench_root/build-bench}
bench_cli=$bench_build/src/cli/vantrixer-cli
bench_inputs=$bench_build/bench/vantrixer-bench-inputs
bench_floor=$bench_build/bench/vantrixer-zlib-floor
bench_libdeflate=$bench_build/bench/vantrixer-libdeflate-floor

bench_require() {
  local program
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "error: $program is missing; build with -DVANTRIXER_BUILD_BENCH=ON (bash scripts/bench)" >&2
      exit 1
    fi
  done
}

# A fresh folder on the file system under test (VANTRIXER_BENCH_DIR, else the temporary
# folder), removed when the script ends.
bench_workspace() {
  local parent=${VANTRIXER_BENCH_DIR:-${TMPDIR:-/tmp}}
  bench_work=$(mktemp -d "$parent/vantrixer-bench.XXXXXX")
  trap 'rm -rf "$bench_work"' EXIT
}

# Reads numbers, one a line; prints their median.
bench_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

# bench_seconds COMMAND...: runs it, prints how long it took in seconds.
bench_seconds() {
  local start=$EPOCHREALTIME
  "$@"
  local status=$?
  local end=$EPOCHREALTIME
  [ "$status" -eq 0 ] || { echo "error: failed: $*" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

bench_cores() {
  nproc 2>/dev/null || echo 1
}
