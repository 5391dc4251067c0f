# copy: the copy run onto a real block device (an ext2 file system, FAT where the kernel has
# vfat, on a loop device over an image file on the disk) for four shapes of data, against
# `cp -r SRC DST && sync -f DST`, `rsync -a SRC/ DST/ && sync -f DST` and `dd oflag=direct` of
# the same bytes onto the same medium, each copy of ours with read-back verification off and
# on, the latter against reading the same bytes back with `dd iflag=direct`. Each run gets a
# medium made anew, nothing dirty and the source warm in the page cache. BENCH_COPY_SHAPES
# names the shapes to run (small 5mb large photo by default; million, a million small files,
# takes some 20 minutes and runs only when named); BENCH_COPY_PAIRS how many pairs of runs,
# verified and not, measure what verification adds (15 by default, 45 for small files).
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
set -euo pipefail

fail() { echo "bench/run copy: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root: the medium is a file system on a loop device (run bench/run copy as root)"
[ -w /dev/loop-control ] || fail "no loop devices on this machine (/dev/loop-control)"
fs=${BENCH_COPY_FS:-$(grep -qw vfat /proc/filesystems && echo vfat || echo ext2)}
grep -qw "$fs" /proc/filesystems || fail "the kernel has no $fs file system"

read -ra shapes <<<"${BENCH_COPY_SHAPES:-small 5mb large photo}"
for shape in "${shapes[@]}"; do
  src="$DATA_DIR/copy-$shape"
  [ -f "$src.done" ] || { rm -rf "$src"; python3 "$BENCH_DIR/make_copy_shapes.py" "$shape" "$src" && touch "$src.done"; }
done
# The medium's image: written out once (no holes), so that every run overwrites blocks the
# disk already holds.
image="$DATA_DIR/copy-medium.img"
image_mib=4096
if [ "$(stat -c %s "$image" 2>/dev/null)" != $((image_mib << 20)) ]; then
  dd if=/dev/zero of="$image.tmp" bs=1M count=$image_mib status=none && mv "$image.tmp" "$image"
fi
[ "$(stat -f -c %T "$image")" != tmpfs ] || echo "bench/run copy: the image is on tmpfs; its flushes cost nothing" >&2

unshare --mount bash -s "$DATA_DIR" "$image" "$BUILD_DIR" "$fs" "${shapes[@]}" <<'INNER'
set -euo pipefail
shopt -s inherit_errexit
DATA=$1; IMAGE=$2; BUILD=$3; FS=$4; shift 4
MEDIUM="$DATA/copy-medium"
mkdir -p "$MEDIUM"
# Direct I/O: what the medium writes goes to the disk, not into a second page cache.
LOOP=$(losetup --find --show --direct-io=on "$IMAGE")
trap 'umount "$MEDIUM" 2>/dev/null; losetup -d "$LOOP"' EXIT
[ "$(cat "/sys/block/${LOOP#/dev/}/loop/dio")" = 1 ] || echo "bench/run copy: $LOOP has no direct I/O" >&2
mount_medium() {
  case $FS in
    ext2) mount -t ext2 "$LOOP" "$MEDIUM" ;;
    vfat) mount -t vfat -o quiet "$LOOP" "$MEDIUM" ;; # quiet: rsync -a may set owners and modes
  esac
}
# An empty medium made anew (without discards, which would punch holes in the image),
# none of it in the page cache, nothing dirty anywhere, and the source warm.
# SMALL_BLOCKS: the million shape's file system, of 1 KiB blocks (a million files of a block
# each would not fit in 4 KiB blocks) and an inode for every file and folder.
fresh() { # SRC
  mountpoint -q "$MEDIUM" && umount "$MEDIUM"
  case $FS,${SMALL_BLOCKS:-} in
    ext2,) mkfs.ext2 -q -F -m 0 -E nodiscard "$LOOP" ;;
    ext2,1) mkfs.ext2 -q -F -m 0 -E nodiscard -b 1024 -N 1100000 "$LOOP" ;;
    vfat,) mkfs.fat -F 32 "$LOOP" >/dev/null ;;
    vfat,1) mkfs.fat -F 32 -s 2 "$LOOP" >/dev/null ;;
  esac
  sync
  blockdev --flushbufs "$LOOP"
  dd if="$IMAGE" iflag=nocache count=0 status=none
  mount_medium
  sync
  find "$1" -type f -exec cat {} + >/dev/null
}
now() { date +%s.%N; }
# Prints "SECONDS STALL_MS MEMORY_MB".
ours() { # SRC verify|noverify
  local out
  out=$("$BUILD/bench_copy" "$1" "$MEDIUM" "$2" 2>/tmp/bench_copy.err) || { cat /tmp/bench_copy.err >&2; return 1; }
  # What landed must be the source, byte for byte, read back from the device.
  umount "$MEDIUM"
  blockdev --flushbufs "$LOOP"
  mount_medium
  # Beside it, the run's catalogue, which the checksum tool passes.
  diff -r -x lost+found -x 'brindlemar-*.sha256' "$1" "$MEDIUM" >&2 || { echo "bench/run copy: our copy of $1 differs" >&2; return 1; }
  (cd "$MEDIUM" && sha256sum -c --strict --quiet brindlemar-*.sha256) >&2 || { echo "bench/run copy: the catalogue of $1 fails" >&2; return 1; }
  echo "$out"
}
# Print the seconds.
cp_sync() { local s e; s=$(now); cp -r "$1" "$MEDIUM/t" && sync -f "$MEDIUM/t"; e=$(now); echo "$e - $s" | bc -l; }
rsync_a() { local s e; s=$(now); rsync -a "$1/" "$MEDIUM/t/" && sync -f "$MEDIUM/t"; e=$(now); echo "$e - $s" | bc -l; }
# The same bytes as one stream written past the page cache, then (the second figure) read
# back from the device the same way, and (the third) read so again through a fresh mount, as
# a proof of the medium reads it: the file system then reads its block maps from the device.
dd_direct() {
  local s e w b
  s=$(now)
  find "$1" -type f -print0 | sort -z | xargs -0 cat | dd of="$MEDIUM/dd.bin" bs=4M iflag=fullblock oflag=direct status=none
  sync -f "$MEDIUM/dd.bin"
  e=$(now); w=$(echo "$e - $s" | bc -l)
  s=$(now)
  dd if="$MEDIUM/dd.bin" of=/dev/null bs=4M iflag=direct status=none
  e=$(now); b=$(echo "$e - $s" | bc -l)
  umount "$MEDIUM"
  mount_medium
  s=$(now)
  dd if="$MEDIUM/dd.bin" of=/dev/null bs=4M iflag=direct status=none
  e=$(now)
  echo "$w $b $(echo "$e - $s" | bc -l)"
}
lt() { (( $(echo "$1 < $2" | bc -l) )); }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { echo "$1 / $2" | bc -l; }
min() { if [ -z "$1" ] || lt "$2" "$1"; then echo "$2"; else echo "$1"; fi; }

stall=0; stall_shape=""; worst_o=""; worst_c=""; limit_o=""; limit_d=""; memory=0; memory_shape=""
for shape; do
  src="$DATA/copy-$shape"
  best_o=""; best_v=""; best_c=""; best_r=""; best_d=""; best_b=""; best_f=""
  # A warm-up round, then three; the sides take turns in another order each round, so that
  # drift strikes them alike: the disk writes slower for a while after dd's stream, and in
  # the rounds that count each of ours, verified and cp comes after it once. A round of the
  # million shape takes some minutes: a warm-up and one round there.
  # Small files get more pairs: what verification adds there is the smallest beside the drift.
  rounds=3; pairs=${BENCH_COPY_PAIRS:-15}; SMALL_BLOCKS=""
  [ "$shape" != small ] || pairs=${BENCH_COPY_PAIRS:-45}
  [ "$shape" != million ] || { rounds=1; pairs=0; SMALL_BLOCKS=1; }
  orders=("dd cp rsync verified ours" "ours verified dd cp rsync" "rsync verified dd ours cp" "cp ours dd verified rsync")
  for ((round = 0; round <= rounds; round++)); do
    for side in ${orders[round]}; do
      fresh "$src"
      case $side in
        ours) t=$(ours "$src" noverify); o=${t%% *}; rest=${t#* }; s=${rest%% *}; m=${rest#* } ;;
        verified) t=$(ours "$src" verify); v=${t%% *}; rest=${t#* }; sv=${rest%% *} ;;
        cp) c=$(cp_sync "$src") ;;
        rsync) r=$(rsync_a "$src") ;;
        dd) t=$(dd_direct "$src"); read -r d b f <<<"$t" ;;
      esac
    done
    [ -z "${BENCH_VERBOSE:-}" ] || printf 'copy-%s round %d: ours %.3f s (stall %.0f ms, %s MB), verified %.3f s (stall %.0f ms), cp %.3f s, rsync %.3f s, dd %.3f s, read back %.3f s (%.3f s after a remount)\n' \
      "$shape" "$round" "$o" "$s" "$m" "$v" "$sv" "$c" "$r" "$d" "$b" "$f" >&2
    for x in "$s" "$sv"; do
      if lt "$stall" "$x"; then stall=$x; stall_shape=$shape; fi
    done
    if lt "$memory" "$m"; then memory=$m; memory_shape=$shape; fi
    [ "$round" -eq 0 ] && continue
    best_o=$(min "$best_o" "$o"); best_v=$(min "$best_v" "$v"); best_c=$(min "$best_c" "$c")
    best_r=$(min "$best_r" "$r"); best_d=$(min "$best_d" "$d"); best_b=$(min "$best_b" "$b"); best_f=$(min "$best_f" "$f")
  done
  # What verification adds. On small files it is less than the drift of the disk between two
  # rounds, so it comes from pairs of runs of its own, verified and not right after each other
  # (which goes first taking turns), as the median of the pairs' differences. The million
  # shape, whose runs take minutes, has the difference of its best times.
  added=$(echo "$best_v - $best_o" | bc -l); added_by="the best times"
  if [ "$pairs" -gt 0 ]; then
    diffs=()
    for ((pair = 0; pair < pairs; pair++)); do
      order="ours verified"; [ $((pair % 2)) -eq 0 ] || order="verified ours"
      for side in $order; do
        fresh "$src"
        if [ "$side" = ours ]; then t=$(ours "$src" noverify); o=${t%% *}; else t=$(ours "$src" verify); v=${t%% *}; fi
        rest=${t#* }; x=${rest%% *}
        if lt "$stall" "$x"; then stall=$x; stall_shape=$shape; fi
      done
      [ -z "${BENCH_VERBOSE:-}" ] || printf 'copy-%s pair %d: verified %.3f s, not verified %.3f s\n' "$shape" "$pair" "$v" "$o" >&2
      diffs+=("$(echo "$v - $o" | bc -l)")
    done
    added=$(median "${diffs[@]}"); added_by="the median of $pairs pairs of runs"
  fi
  printf 'copy-%s ratio %.2f (ours %.3f s, cp %.3f s)\n' "$shape" "$(ratio "$best_o" "$best_c")" "$best_o" "$best_c"
  printf 'copy-%s vs rsync -a: ratio %.2f (ours %.3f s, rsync %.3f s)\n' "$shape" "$(ratio "$best_o" "$best_r")" "$best_o" "$best_r"
  printf 'copy-%s vs device: ratio %.2f (ours %.3f s, dd %.3f s)\n' "$shape" "$(ratio "$best_o" "$best_d")" "$best_o" "$best_d"
  # What verification adds, as a share of reading the same bytes back from the device.
  printf 'copy-%s verified: ratio %.2f of a read back (adds %.3f s, %s; best %.3f s verified, %.3f s not; dd iflag=direct %.3f s)\n' \
    "$shape" "$(echo "$added / $best_b" | bc -l)" "$added" "$added_by" "$best_v" "$best_o" "$best_b"
  printf 'copy-%s verified vs a read back through a fresh mount: ratio %.2f (dd iflag=direct %.3f s after a remount)\n' \
    "$shape" "$(echo "$added / $best_f" | bc -l)" "$best_f"
  if [ -z "$worst_o" ] || lt "$(ratio "$worst_o" "$worst_c")" "$(ratio "$best_o" "$best_c")"; then
    worst_o=$best_o; worst_c=$best_c
  fi
  if [ "$shape" != small ] && [ "$shape" != million ] && { [ -z "$limit_o" ] || lt "$(ratio "$limit_o" "$limit_d")" "$(ratio "$best_o" "$best_d")"; }; then
    limit_o=$best_o; limit_d=$best_d
  fi
done
printf 'copy memory %.1f MB (copy-%s, peak resident growth)\n' "$memory" "$memory_shape"
[ -z "$limit_o" ] || printf 'copy-limit ratio %.2f (ours %.3f s, dd %.3f s)\n' "$(ratio "$limit_o" "$limit_d")" "$limit_o" "$limit_d"
printf 'copy stall %.0f ms (copy-%s)\n' "$stall" "$stall_shape"
printf 'copy ratio %.2f (ours %.3f s, cp %.3f s)\n' "$(ratio "$worst_o" "$worst_c")" "$worst_o" "$worst_c"
INNER
