#!/usr/bin/env python3
"""make_diff_tree.py DIR FOLDERS: FOLDERS folders of 100 small files each."""
import os, sys

root, folders = sys.argv[1], int(sys.argv[2])
for d in range(folders):
    folder = os.path.join(root, f"g{d // 100:02d}", f"d{d:04d}")
    os.makedirs(folder, exist_ok=True)
    for i in range(100):
        with open(os.path.join(folder, f"file{i:03d}.txt"), "wb") as f:
            f.write(b"x" * ((d * 7 + i) % 200))
