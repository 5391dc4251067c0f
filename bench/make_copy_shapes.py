#!/usr/bin/env python3
"""make_copy_shapes.py SHAPE DIR: the source tree of one copy shape, every file real (not
sparse) and of its own content.

small: 20,000 files of 1 to 4 KB in 500 folders
5mb:   200 files of 5 MB in 10 folders
large: one file of 1.5 GB
photo: 600 files of 2 to 8 MB in 12 folders, as a photo library
million: 1,000,000 files of 100 to 400 bytes in 2,000 folders
"""
import os, random, sys

MiB = 1 << 20
shape, root = sys.argv[1], sys.argv[2]
rng = random.Random(42)
pool = rng.randbytes(9 * MiB)


def write_big(path, size, seed):
    """Size bytes of chunks of up to 1 MiB cut from the pool, each chunk numbered."""
    with open(path, "wb") as f:
        for j in range((size + MiB - 1) // MiB):
            start = (seed * 7919 + j * 104729) % (8 * MiB)
            n = min(MiB, size - j * MiB)
            f.write((j.to_bytes(8, "little") + pool[start + 8:start + MiB])[:n])


os.makedirs(root)
if shape == "small":
    for d in range(500):
        folder = os.path.join(root, f"d{d:03d}")
        os.mkdir(folder)
        for i in range(40):
            with open(os.path.join(folder, f"f{i:02d}.dat"), "wb") as f:
                f.write(rng.randbytes(rng.randint(1024, 4096)))
elif shape == "5mb":
    for i in range(200):
        folder = os.path.join(root, f"d{i // 20:02d}")
        os.makedirs(folder, exist_ok=True)
        write_big(os.path.join(folder, f"f{i:03d}.dat"), 5 * MiB, i)
elif shape == "large":
    write_big(os.path.join(root, "large.dat"), 1536 * MiB, 0)
elif shape == "photo":
    for i in range(600):
        folder = os.path.join(root, f"{2020 + i // 50}-{i % 50 // 5 + 1:02d}")
        os.makedirs(folder, exist_ok=True)
        write_big(os.path.join(folder, f"IMG_{i:04d}.JPG"), rng.randint(2 * MiB, 8 * MiB), 1000 + i)
elif shape == "million":
    # About 40 s; plain system calls save a little over file objects.
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
    for d in range(2000):
        folder = os.path.join(root, f"d{d:04d}")
        os.mkdir(folder)
        for i in range(500):
            fd = os.open(os.path.join(folder, f"f{i:03d}.txt"), flags, 0o644)
            os.write(fd, rng.randbytes(rng.randint(100, 400)))
            os.close(fd)
else:
    sys.exit(f"no shape named {shape}")
