#!/usr/bin/env python3
"""make_copy_tree.py DIR: 10,000 files of mixed sizes (about 500 MB) in 100 folders."""
import os, random, sys

root = sys.argv[1]
rng = random.Random(42)
block = bytes(rng.getrandbits(8) for _ in range(1 << 20))
for i in range(10000):
    folder = os.path.join(root, f"d{i % 100:03d}", f"s{i % 7}")
    os.makedirs(folder, exist_ok=True)
    # Most files small, a few large: about 500 MB in all.
    size = rng.randint(2 << 20, 6 << 20) if i % 100 == 0 else rng.randint(0, 80 << 10)
    with open(os.path.join(folder, f"f{i:05d}.bin"), "wb") as f:
        left = size
        while left > 0:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n
