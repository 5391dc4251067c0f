#!/usr/bin/env bash
# Size calculation: 200,000 small files in 2,000 folders, ours through the main window
# against du; the longest stall of the window's message loop meanwhile; then how soon the
# stop item ends a calculation, also in a folder of 100,000.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

SRC="$DATA_DIR/size-tree"
BIG="$DATA_DIR/size-bigfolder"
# A tree is complete once its marker (beside it) exists; a cut-off generation is redone.
make_once() {
  if [ ! -f "$1.complete" ]; then
    rm -rf "$1"
    bash "$BENCH_DIR/make_size_tree.sh" "$1" "$2" "$3"
    touch "$1.complete"
  fi
}
make_once "$SRC" 2000 200000
make_once "$BIG" 1 100000

log="$DATA_DIR/bench_size.log"
out=$("$BUILD_DIR/bench_size" "$SRC" "$BIG" 2>"$log") || { cat "$log" >&2; exit 1; }
read -r _ ours files bytes <<<"$(grep '^size ' <<<"$out")"

# The figures must be right: the mask *.* takes every file.
want_files=$(find "$SRC" -type f | wc -l)
want_bytes=$(find "$SRC" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')
if [ "$files" != "$want_files" ] || [ "$bytes" != "$want_bytes" ]; then
  echo "size: wrong totals: $files files $bytes bytes, expected $want_files files $want_bytes bytes" >&2
  exit 1
fi

echo "size totals $files files $bytes bytes, as find lists them"
du_time=$(best_of 3 du -s --apparent-size -b "$SRC")
grep '^stop ' <<<"$out" | while read -r _ ms tree; do
  echo "size stop answered within $ms ms ($(basename "$tree"))"
done
echo "size stall $(sed -n 's/^stall //p' <<<"$out") ms"
report size "$ours" "$du_time" du
