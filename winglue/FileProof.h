#pragma once
#include <QByteArray>
#include <atomic>
#include <span>
#include <vector>

// A file that a medium should hold: its name below the medium's root, its size and the
// SHA-256 of its bytes; and where known its source, as it was copied.
struct FileToProve {
    QByteArray relative;
    quint64 size = 0;
    QByteArray sha256; // empty: not known, the size alone is compared (the file is not read)
    // Below SourceRoot, opened as a copy opens it. While it is as SourceStamp tells, the file
    // is compared with it (which many threads share, where one hash is taken on one), else
    // with its hash. Empty: with its hash.
    QByteArray source;
    QByteArray sourceRoot;
    quint64 sourceStamp = 0;
};

// What the medium gave back for a file.
enum class ProofOutcome {
    Whole,      // there under its name, of its size and bytes
    Missing,    // no file of that name, or a link or a folder in its place
    WrongSize,  // there, of another size
    WrongBytes, // there, of its size, with other bytes
    Unreadable, // the medium failed to open or read it
    NotRead,    // stopped before it was read
};

// Shared with the caller while files are proven: what was read so far, and a stop.
struct ProofProgress {
    std::atomic<qint64> bytes{0};
    std::atomic<bool> stop{false};
};

// Reads every file of Files below MountPoint by its name (no link followed below it), past
// what the page cache holds of it, and compares its size, and its bytes with its source or
// its hash; the outcome of each, in order. Several files, and parts of a large one, are read
// at once. Blocks until all are read or Progress is stopped.
std::vector<ProofOutcome> ProveFiles(const QByteArray& mountPoint, std::span<const FileToProve> files,
                                     ProofProgress& progress);
