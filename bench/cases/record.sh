# record: the record window over 20 records of 750,000 file lines each (15,000,000 in all,
# about 1 GB): the time from the File menu's item to the newest run shown, the whole
# process's peak memory, and the time from a filter's text to the one file it finds, in the
# oldest record (the last one read), against `grep -F` of the same text over all the records.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

home="$DATA_DIR/record"
if [ ! -f "$home/.done" ]; then
  rm -rf "$home"
  mkdir -p "$home/brindlemar.tmp"
  python3 "$BENCH_DIR/make_records.py" "$home/brindlemar.tmp" 20 15000000
  mv "$home/brindlemar.tmp" "$home/brindlemar" && touch "$home/.done"
fi
text="IMG_00_0374999.JPG" # a file of the oldest run only

# The best of 3 after a warm-up; the peak memory and the longest stall over the 3.
open="" filter="" memory=0 stall=0
for i in 0 1 2 3; do
  out=$("$BUILD_DIR/bench_record" "$home" "$text" 2>/tmp/bench_record.err) || { cat /tmp/bench_record.err >&2; exit 1; }
  [ "$i" -eq 0 ] && continue
  o=$(sed -n 's/^open //p' <<<"$out")
  f=$(sed -n 's/^filter //p' <<<"$out")
  m=$(sed -n 's/^memory //p' <<<"$out")
  s=$(sed -n 's/^stall //p' <<<"$out")
  if [ -z "$open" ] || (( $(echo "$o < $open" | bc -l) )); then open=$o; fi
  if [ -z "$filter" ] || (( $(echo "$f < $filter" | bc -l) )); then filter=$f; fi
  if (( $(echo "$m > $memory" | bc -l) )); then memory=$m; fi
  if [ "$s" -gt "$stall" ]; then stall=$s; fi
done
grep_time=$(best_of 3 grep -F -- "$text" "$home"/brindlemar/*.txt)
printf 'record open %.3f s\n' "$open"
printf 'record memory %.0f MB\n' "$memory"
printf 'record filter %.3f s\n' "$filter"
printf 'record stall %d ms\n' "$stall"
report record "$filter" "$grep_time" grep
