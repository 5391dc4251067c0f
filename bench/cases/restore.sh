# restore: `brindlemar --restore` of a medium (bench/check_medium.sh: 1 GB in 200 files on
# ext2 on a loop device) into a folder on the disk, against `cp -r` from the medium and
# `sync -f` on the destination; the medium mounted afresh and the destination emptied (and
# synced) before each run. The best of 3 after a warm-up.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
set -euo pipefail
BENCH_NAME=restore
source "$BENCH_DIR/check_medium.sh"

times=$(unshare --mount bash -s "$MEDIUM_IMAGE" "$ROOT_DIR/build/brindlemar" "$DATA_DIR/restore-dest" <<'INNER'
set -euo pipefail
IMAGE=$1; PROGRAM=$2; DEST=$3
MEDIUM=$(mktemp -d)
LOOP=$(losetup --find --show --direct-io=on "$IMAGE")
trap 'umount "$MEDIUM" 2>/dev/null; losetup -d "$LOOP"; rmdir "$MEDIUM"; rm -rf "$DEST"' EXIT
export XDG_DATA_HOME=$(mktemp -d) DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
ours() { "$PROGRAM" --restore "$MEDIUM" "$DEST" >/dev/null; }
theirs() { cp -r "$MEDIUM"/. "$DEST" && sync -f "$DEST"; }
fresh() {
  umount "$MEDIUM" 2>/dev/null || true
  rm -rf "$DEST"; mkdir -p "$DEST"; sync -f "$DEST"
  mount -t ext2 -o ro "$LOOP" "$MEDIUM"
}
best_pair fresh ours theirs
INNER
)
read -r ours theirs <<<"$times"
report restore "$ours" "$theirs" cp
