# diff: the differential copy of 200,000 files against a history of 400,000 lines (every file
# recorded, and as many unrelated lines), against `find SRC -type f -printf '%s %T@\n'`, which
# reads the same metadata; and the time at 200,000 files over the time at 20,000.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# The history is written by find, not by us, so the benchmark also checks that our lines
# match what the file system says, byte for byte.
make_case() { # NAME FOLDERS
  local src="$DATA_DIR/diff-$1" log="$DATA_DIR/diff-$1.log"
  if [ ! -f "$src/.done" ]; then
    rm -rf "$src"
    python3 "$BENCH_DIR/make_diff_tree.py" "$src" "$2" && touch "$src/.done"
  fi
  if [ ! -f "$log" ]; then
    { TZ=UTC find "$src" -type f ! -name .done -printf '%p,%s,%TY/%Tm/%Td-%TH:%TM:%TS\n' | sed 's/\.[0-9]*$//'
      TZ=UTC find "$src" -type f ! -name .done -printf '%p.old,%s,%TY/%Tm/%Td-%TH:%TM:%TS\n' | sed 's/\.[0-9]*$//'
    } | sed 's/$/\r/' > "$log.tmp" && mv "$log.tmp" "$log"
  fi
}
make_case small 200
make_case large 2000
rm -f "$DATA_DIR/diff-small/.done.keep"
medium="$DATA_DIR/diff-medium"
mkdir -p "$medium"
# .done is not recorded: keep it out of the tree while we run.
for n in small large; do mv "$DATA_DIR/diff-$n/.done" "$DATA_DIR/diff-$n.done"; done
trap 'for n in small large; do mv "$DATA_DIR/diff-$n.done" "$DATA_DIR/diff-$n/.done" 2>/dev/null; done' EXIT

run_ours() { # NAME: best of 3 of the seconds bench_diff reports
  local best="" t
  for i in 0 1 2 3; do
    t=$("$BUILD_DIR/bench_diff" "$DATA_DIR/diff-$1" "$DATA_DIR/diff-$1.log" "$medium" 2>/tmp/bench_diff.err) || { cat /tmp/bench_diff.err >&2; exit 1; }
    [ "$i" -eq 0 ] && continue
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}
small=$(run_ours small)
large=$(run_ours large)
find_large=$(best_of 3 find "$DATA_DIR/diff-large" -type f -printf '%s %T@\n')
printf 'diff-scaling ratio %.2f (200,000 files %.3f s, 20,000 files %.3f s)\n' "$(echo "$large / $small" | bc -l)" "$large" "$small"
report diff "$large" "$find_large" find
