# Shared by bench/cases/check.sh and restore.sh: a medium holding the copy benchmark's 5mb
# shape (200 files of 5 MB) with its catalogue, an ext2 file system on an image file on the
# disk, made once. Inside `unshare --mount`, medium_up mounts it on a loop device with direct
# I/O (what is read comes from the disk, not from a second page cache), medium_remount
# mounts it afresh, so that nothing read through it comes from the kernel's cache.
fail() { echo "bench/run $BENCH_NAME: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root: the medium is a file system on a loop device"
[ -w /dev/loop-control ] || fail "no loop devices on this machine (/dev/loop-control)"
src="$DATA_DIR/copy-5mb"
[ -f "$src.done" ] || { rm -rf "$src"; python3 "$BENCH_DIR/make_copy_shapes.py" 5mb "$src" && touch "$src.done"; }
MEDIUM_IMAGE="$DATA_DIR/check-medium.img"
if [ ! -f "$MEDIUM_IMAGE.done" ]; then
  rm -f "$MEDIUM_IMAGE"
  dd if=/dev/zero of="$MEDIUM_IMAGE" bs=1M count=1280 status=none
  mkfs.ext2 -q -F -m 0 -E nodiscard "$MEDIUM_IMAGE"
  unshare --mount bash -s "$MEDIUM_IMAGE" "$src" "$BENCH_DIR" <<'INNER'
set -euo pipefail
IMAGE=$1; SRC=$2; BENCH=$3
MEDIUM=$(mktemp -d)
mount -o loop -t ext2 "$IMAGE" "$MEDIUM"
cp -r "$SRC"/. "$MEDIUM"/
python3 "$BENCH/make_catalogue.py" "$MEDIUM"
umount "$MEDIUM"
rmdir "$MEDIUM"
INNER
  touch "$MEDIUM_IMAGE.done"
fi
