#!/usr/bin/env bash
# walk: a tree of 100,010 folders walked into the folder list of the real main window
# (offscreen, chosen through the File menu), against `find SRC -type d` on the same tree;
# and the longest stall of the window's message loop meanwhile.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
tree="$DATA_DIR/walk-tree-100k"
if [ ! -f "$tree.done" ]; then
  rm -rf "$tree"
  "$BENCH_DIR/make_tree.sh" folders "$tree"
  touch "$tree.done"
fi
out=$("$BUILD_DIR/bench_walk" "$tree" 5)
ours=$(sed -n 's/^seconds //p' <<<"$out")
rows=$(sed -n 's/^rows //p' <<<"$out")
memory=$(sed -n 's/^memory //p' <<<"$out")
stall=$(sed -n 's/^stall //p' <<<"$out")
theirs=$(best_of 5 find "$tree" -type d)
echo "walk rows $rows, list memory $memory (resident growth)"
echo "walk stall $stall ms"
report walk "$ours" "$theirs" find
