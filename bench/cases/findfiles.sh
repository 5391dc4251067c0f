#!/usr/bin/env bash
# findfiles: FindFiles over one folder of 100,000 files with three masks that all match
# (three calls on one list, a per-entry procedure that pumps), against
# `find DIR -maxdepth 1 -type f`.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
dir="$DATA_DIR/flat-100k"
if [ ! -f "$dir.done" ]; then
  rm -rf "$dir"
  "$BENCH_DIR/make_tree.sh" files "$dir"
  touch "$dir.done"
fi
out=$("$BUILD_DIR/bench_findfiles" "$dir" 5)
ours=$(sed -n 's/^seconds //p' <<<"$out")
theirs=$(best_of 5 find "$dir" -maxdepth 1 -type f)
echo "findfiles $(head -1 <<<"$out")"
report findfiles "$ours" "$theirs" find
