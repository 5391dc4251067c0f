#!/usr/bin/env python3
"""make_catalogue.py MEDIUM: writes the catalogue of every file below MEDIUM at its root, as a
run leaves it (brindlemar-2026-12-20_15-30-55-copy-1.sha256), for the check and restore
benchmarks."""
import hashlib
import os
import sys
import time

root = sys.argv[1]
name = "brindlemar-2026-12-20_15-30-55-copy-1.sha256"
lines = [b"# brindlemar catalogue 1", b"# run\tcopy\t2026/12/20-15:30:55\t/bench/copy-5mb",
         b"# medium\t1\tBENCH\t"]
for folder, dirs, files in os.walk(root.encode()):
    dirs.sort()
    for f in sorted(files):
        path = os.path.join(folder, f)
        relative = os.path.relpath(path, root.encode())
        if relative == name.encode():
            continue
        st = os.stat(path)
        digest = hashlib.sha256()
        with open(path, "rb") as stream:
            for block in iter(lambda: stream.read(1 << 20), b""):
                digest.update(block)
        when = time.strftime("%Y/%m/%d-%H:%M:%S", time.gmtime(int(st.st_mtime))).encode()
        lines.append(b"# file\t%d\t%s" % (st.st_size, when))
        lines.append(digest.hexdigest().encode() + b"  " + relative)
with open(os.path.join(root, name), "wb") as out:
    out.write(b"\n".join(lines) + b"\n")
