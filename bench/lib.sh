# Shared by the benchmark cases: where data and programs are, timing, the report line.
BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT_DIR="$(dirname "$BENCH_DIR")"
BUILD_DIR="$ROOT_DIR/build/bench"
DATA_DIR="${BENCH_DATA:-$BENCH_DIR/data}"
mkdir -p "$DATA_DIR"
export QT_QPA_PLATFORM=offscreen

# best_of N COMMAND...: runs the command once to warm the caches, then N times, and prints
# the fastest wall-clock time in seconds.
best_of() {
  local n=$1; shift
  "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
  local best=""
  for ((i = 0; i < n; i++)); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  printf '%.3f\n' "$best"
}

# report NAME OURS THEIRS TOOL: the last line of every benchmark.
report() {
  local ratio
  ratio=$(echo "$2 / $3" | bc -l)
  printf '%s ratio %.2f (ours %.3f s, %s %.3f s)\n' "$1" "$ratio" "$2" "$4" "$3"
}
