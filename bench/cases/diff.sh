# diff: the differential copy of 200,000 files against a history of 400,000 lines (every file
# recorded, and as many unrelated lines), against `find SRC -type f -printf '%s %T@\n'`, which
# reads the same metadata; the time at 200,000 files over the time at 20,000; and 100,000
# files against 1,000,000 lines, against find plus `awk '{ s[tolower($0)] }' HISTORY`, which
# keeps every line in a hash table as we do. (We compare lines exactly; awk's folding of the
# case costs it no time that can be measured here.)
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# The history is written by find, not by us, so the benchmark also checks that our lines
# match what the file system says, byte for byte: every file once, then LINES_PER_FILE - 1
# lines of files that do not exist.
make_case() { # NAME FOLDERS LINES_PER_FILE
  local src="$DATA_DIR/diff-$1" log="$DATA_DIR/diff-$1.log"
  if [ ! -f "$src/.done" ]; then
    rm -rf "$src" "$log"
    python3 "$BENCH_DIR/make_diff_tree.py" "$src" "$2" && touch "$src/.done"
  fi
  if [ ! -f "$log" ]; then
    { for ((k = 0; k < $3; k++)); do
        local suffix=""
        [ "$k" -gt 0 ] && suffix=".old$k"
        TZ=UTC find "$src" -type f ! -name .done -printf "%p$suffix,%s,%TY/%Tm/%Td-%TH:%TM:%TS\n" | sed 's/\.[0-9]*$//'
      done
    } | sed 's/$/\r/' > "$log.tmp" && mv "$log.tmp" "$log"
  fi
}
cases=(small large history)
make_case small 200 2
make_case large 2000 2
make_case history 1000 10
# The medium is a tmpfs of its own in a private mount namespace, as in the copy case: a
# folder on the data disk would make the final flush wait for whatever else the machine
# writes.
medium="$DATA_DIR/diff-medium"
mkdir -p "$medium"
unshare_flags=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_flags=(--user --map-root-user --mount)
bench_diff() { # NAME
  unshare "${unshare_flags[@]}" bash -c 'mount -t tmpfs -o size=64m tmpfs "$1" && exec "$2" "$3" "$4" "$1"' \
    _ "$medium" "$BUILD_DIR/bench_diff" "$DATA_DIR/diff-$1" "$DATA_DIR/diff-$1.log"
}
# .done is not recorded: keep it out of the tree while we run.
for n in "${cases[@]}"; do mv "$DATA_DIR/diff-$n/.done" "$DATA_DIR/diff-$n.done"; done
trap 'for n in "${cases[@]}"; do mv "$DATA_DIR/diff-$n.done" "$DATA_DIR/diff-$n/.done" 2>/dev/null; done' EXIT

# run_ours NAME: the best of 3 of the seconds bench_diff reports (after a warm-up), the
# longest stall of the event loop over the 3, and the peak memory of the last; sets
# SECONDS_, STALL_ and MEMORY_.
run_ours() {
  local best="" stall=0 out t s
  for i in 0 1 2 3; do
    out=$(bench_diff "$1" 2>/tmp/bench_diff.err) || { cat /tmp/bench_diff.err >&2; exit 1; }
    [ "$i" -eq 0 ] && continue
    t=$(sed -n 's/^seconds //p' <<<"$out")
    s=$(sed -n 's/^stall //p' <<<"$out")
    MEMORY_=$(sed -n 's/^memory //p' <<<"$out")
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
    if [ "$s" -gt "$stall" ]; then stall=$s; fi
  done
  SECONDS_=$best
  STALL_=$stall
}
run_ours small
small=$SECONDS_
run_ours large
large=$SECONDS_
large_stall=$STALL_
run_ours history
history=$SECONDS_
history_stall=$STALL_
history_memory=$MEMORY_
find_large=$(best_of 3 find "$DATA_DIR/diff-large" -type f -printf '%s %T@\n')
find_history=$(best_of 3 find "$DATA_DIR/diff-history" -type f -printf '%s %T@\n')
awk_history=$(best_of 3 awk '{ s[tolower($0)] }' "$DATA_DIR/diff-history.log")
printf 'diff-scaling ratio %.2f (200,000 files %.3f s, 20,000 files %.3f s)\n' "$(echo "$large / $small" | bc -l)" "$large" "$small"
printf 'diff stall %d ms (200,000 files), %d ms (1,000,000 lines)\n' "$large_stall" "$history_stall"
printf 'diff-history memory %s MB (peak resident growth, %s MB of history)\n' "$history_memory" \
  "$(echo "scale=1; $(stat -c %s "$DATA_DIR/diff-history.log") / 1048576" | bc -l)"
report diff-history "$history" "$(echo "$find_history + $awk_history" | bc -l)" find+awk
report diff "$large" "$find_large" find
