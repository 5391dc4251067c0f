# copy: the copy run of 10,000 files (about 500 MB) onto a tmpfs medium large enough for all,
# against `cp -r SRC DST && sync` and `rsync -a SRC/ DST/` on the same tree and medium.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
SRC="$DATA_DIR/copy-src"
[ -f "$SRC/.done" ] || { rm -rf "$SRC"; python3 "$BENCH_DIR/make_copy_tree.py" "$SRC" && touch "$SRC/.done"; }

# The medium is a tmpfs in a private mount namespace (no mount of the machine's changes).
unshare_flags=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_flags=(--user --map-root-user --mount)
unshare "${unshare_flags[@]}" bash -s "$SRC" "$DATA_DIR/medium" "$BUILD_DIR" <<'INNER'
set -euo pipefail
SRC=$1; MEDIUM=$2; BUILD=$3
mkdir -p "$MEDIUM"
mount -t tmpfs -o size=2g tmpfs "$MEDIUM"
clear() { find "$MEDIUM" -mindepth 1 -delete; }
now() { date +%s.%N; }
best() { # best of 3 after one warm-up; $1 is a function name
  local best="" t
  for i in 0 1 2 3; do
    clear
    t=$("$1")
    [ "$i" -eq 0 ] && continue
    if [ -z "$best" ] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
  done
  echo "$best"
}
ours() { "$BUILD/bench_copy" "$SRC" "$MEDIUM" 2>/dev/null; }
cp_sync() { local s e; s=$(now); cp -r "$SRC" "$MEDIUM/t" && sync; e=$(now); echo "$e - $s" | bc -l; }
rsync_a() { local s e; s=$(now); rsync -a "$SRC/" "$MEDIUM/t/"; e=$(now); echo "$e - $s" | bc -l; }
o=$(best ours); c=$(best cp_sync); r=$(best rsync_a)
printf 'copy vs rsync -a: ratio %.2f (ours %.3f s, rsync %.3f s)\n' "$(echo "$o / $r" | bc -l)" "$o" "$r"
printf 'copy ratio %.2f (ours %.3f s, cp %.3f s)\n' "$(echo "$o / $c" | bc -l)" "$o" "$c"
umount "$MEDIUM"
INNER
