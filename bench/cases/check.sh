# check: `brindlemar --check` of a medium (bench/check_medium.sh: 1 GB in 200 files on ext2
# on a loop device) against `sha256sum -c` of its catalogue run from its root, the medium
# mounted afresh before each run so that both read the device. The best of 3 after a warm-up.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
set -euo pipefail
BENCH_NAME=check
source "$BENCH_DIR/check_medium.sh"

times=$(unshare --mount bash -s "$MEDIUM_IMAGE" "$ROOT_DIR/build/brindlemar" <<'INNER'
set -euo pipefail
IMAGE=$1; PROGRAM=$2
MEDIUM=$(mktemp -d)
LOOP=$(losetup --find --show --direct-io=on "$IMAGE")
trap 'umount "$MEDIUM" 2>/dev/null; losetup -d "$LOOP"; rmdir "$MEDIUM"' EXIT
remount() { umount "$MEDIUM" 2>/dev/null || true; mount -t ext2 -o ro "$LOOP" "$MEDIUM"; }
export XDG_DATA_HOME=$(mktemp -d) DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
ours() { "$PROGRAM" --check "$MEDIUM" >/dev/null; }
theirs() { (cd "$MEDIUM" && sha256sum -c --strict --quiet brindlemar-*.sha256); }
best_pair remount ours theirs
INNER
)
read -r ours theirs <<<"$times"
report check "$ours" "$theirs" sha256sum
