#!/usr/bin/env bash
# bench/make_tree.sh KIND DIR: makes the benchmark data in DIR (which must not exist yet).
#   folders  10 x 100 x 99 nested folders (100,010 below DIR), one small file in each leaf
#   files    one folder of 100,000 empty files
set -euo pipefail
kind=$1
dir=$2
if [ -e "$dir" ]; then
  echo "make_tree.sh: $dir exists" >&2
  exit 2
fi
mkdir -p "$dir"
case "$kind" in
  folders)
    for a in $(seq -w 0 9); do
      for b in $(seq -w 0 99); do
        for c in $(seq -w 0 98); do
          printf '%s/group %s/part_%s/leaf-%s\0' "$dir" "$a" "$b" "$c"
        done
      done
    done | xargs -0 mkdir -p
    find "$dir" -mindepth 3 -type d -print0 | sed -z 's|$|/notes.txt|' | xargs -0 touch
    ;;
  files)
    for i in $(seq -w 1 100000); do
      printf '%s/file_%s.dat\0' "$dir" "$i"
    done | xargs -0 touch
    ;;
  *)
    echo "make_tree.sh: unknown kind $kind (folders, files)" >&2
    exit 2
    ;;
esac
