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

# best_pair PREPARE OURS THEIRS: PREPARE before each timed run of OURS and of THEIRS, taken in
# turn, a warm-up round and three more; prints the fastest time of each, "OURS THEIRS", in
# seconds (each round's times on stderr with BENCH_VERBOSE). Exported, for the cases that time
# inside a mount namespace of their own.
best_pair() {
  local prepare=$1 ours=$2 theirs=$3 best_ours="" best_theirs="" i run start end a b
  local -a took
  for i in 0 1 2 3; do
    took=()
    for run in "$ours" "$theirs"; do
      "$prepare"
      start=$(date +%s.%N); "$run"; end=$(date +%s.%N)
      took+=("$(echo "$end - $start" | bc -l)")
    done
    [ "$i" -eq 0 ] && continue
    a=${took[0]} b=${took[1]}
    [ -n "${BENCH_VERBOSE:-}" ] && echo "ours $a s, theirs $b s" >&2
    if [ -z "$best_ours" ] || (( $(echo "$a < $best_ours" | bc -l) )); then best_ours=$a; fi
    if [ -z "$best_theirs" ] || (( $(echo "$b < $best_theirs" | bc -l) )); then best_theirs=$b; fi
  done
  echo "$best_ours $best_theirs"
}
export -f best_pair

# report NAME OURS THEIRS TOOL: the last line of every benchmark.
report() {
  local ratio
  ratio=$(echo "$2 / $3" | bc -l)
  printf '%s ratio %.2f (ours %.3f s, %s %.3f s)\n' "$1" "$ratio" "$2" "$4" "$3"
}
