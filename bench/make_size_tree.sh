#!/usr/bin/env bash
# bench/make_size_tree.sh DIR FOLDERS FILES: a test tree of FOLDERS folders (in groups of 100
# below DIR) holding FILES small files in all, of sizes 0 to 4,095 bytes. The content
# depends only on the arguments, so every run makes the same tree. Pure bash: no process
# per file.
set -euo pipefail
dir=$1 folders=$2 files=$3
per=$(( (files + folders - 1) / folders ))
pad=$(printf '%4096s' '')
made=0
for ((f = 0; f < folders; f++)); do
  sub="$dir/g$((f / 100))/f$f"
  mkdir -p "$sub"
  for ((i = 0; i < per && made < files; i++, made++)); do
    size=$(( (made * 2654435761) % 4096 ))
    printf '%s' "${pad:0:size}" > "$sub/file$i.dat"
  done
done
