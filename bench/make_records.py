#!/usr/bin/env python3
"""make_records.py FOLDER RUNS LINES: RUNS records of copy runs in FOLDER, LINES file lines in
all, in the form the program writes them (engine/MediaRecord.h): a photo library copied onto
64 GB sticks every few weeks, one path in ten below Japanese folder names. Each run's files
carry its number in their names ("IMG_03_0123456.JPG" in run 3), so a name is in one record
only; run 0 is the oldest."""
import datetime
import sys

folder, runs, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
HEAD = ("# brindlemar media record 1\n"
        "# file lines: medium, path on the medium, size in bytes, last write (UTC), verified"
        " (yes or no), separated by tabs; in every field \\\\ stands for a backslash,"
        " \\t for a tab and \\n for a line feed\n")
PER_MEDIUM = 20000  # about 60 GB of photos of 3 MB
FOLDERS = ["photos", "photos", "photos", "photos", "photos", "photos", "photos", "photos", "photos",
           "写真/家族旅行"]
start = datetime.datetime(2026, 1, 3, 2, 0, 0)


def stamp(t):
    return t.strftime("%Y/%m/%d-%H:%M:%S")


for run in range(runs):
    lines = total // runs + (1 if run < total % runs else 0)
    begin = start + datetime.timedelta(days=18 * run)
    name = begin.strftime("%Y-%m-%d_%H-%M-%S") + "_copy.txt"
    with open(f"{folder}/{name}", "w", encoding="utf-8", newline="\n") as out:
        out.write(HEAD + f"# run\tcopy\t{stamp(begin)}\n")
        medium = 0
        clock = begin
        for i in range(lines):
            if i % PER_MEDIUM == 0:
                if medium:
                    out.write(f"# finished\t{medium}\t{stamp(clock)}\tyes\n")
                medium += 1
                out.write(f"# medium\t{medium}\tPHOTOS_{medium:02}\t{1000 + medium:04X}-{run:04X}\t61872078848\n")
            taken = datetime.datetime(2019, 1, 1) + datetime.timedelta(minutes=7 * i)
            out.write(f"{medium}\t/{FOLDERS[i % len(FOLDERS)]}/{taken.year}/{taken.month:02}/IMG_{run:02}_{i:07}.JPG"
                      f"\t{2_000_000 + (i * 7919) % 4_000_000}\t{stamp(taken)}\tyes\n")
            if i % 400 == 0:
                clock += datetime.timedelta(seconds=1)
        out.write(f"# finished\t{medium}\t{stamp(clock)}\tyes\n# ended\t{stamp(clock)}\n")
