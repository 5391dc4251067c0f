#pragma once
#include "winglue/CopySession.h"
#include "winglue/FileCopy.h"

#include <QList>
#include <atomic>
#include <functional>
#include <span>
#include <vector>

// Reads copies back from the medium past the page cache and compares them with their
// sources. Many reads are in flight at once (the kernel's asynchronous I/O), so that the
// device takes the reads of small files merged and those of a large file back to back. Where
// the file system takes no direct reads, a copy is read through the page cache once its cached
// pages are dropped (they are clean once flushed).

// A copy's bytes From to To (-1: to its end) and its source's: Source, below SourceRoot, which
// must be as it was when SourceStamp was taken.
struct SourceComparison {
    QByteArray source;
    QByteArray sourceRoot;
    quint64 sourceStamp = 0;
    qint64 from = 0;
    qint64 to = -1;
};
// Opens the copy of the comparison at Index for reading with Flags (O_RDONLY and O_NOATIME,
// O_DIRECT where it is to be read past the page cache).
using CopyOpener = std::function<CopyReader(size_t index, int flags)>;
// Told, on the calling thread, the outcome of the comparison at Index and the bytes compared.
using ComparedCopy = std::function<void(size_t index, CopyOutcome outcome, qint64 bytes)>;

// Compares each copy with its source: Copied when they are the same, ReadBackWrong when they
// differ, MediumFailed when the copy cannot be opened or read, SourceChanged when the source is
// no longer as it was. Compared is told each as soon as it is known, while others are read.
// Once Stop is set no more is read, and what was not compared whole is not told.
std::vector<CopyOutcome> CompareWithSources(std::span<const SourceComparison> comparisons, const CopyOpener& open,
                                            const ComparedCopy& compared, const std::atomic<bool>* stop = nullptr);

// The read-back of a batch's temporaries: each is ReadBack once all its parts compared equal.
// See CopySession::VerifyFiles.
[[nodiscard]] std::vector<CopyOutcome> ReadBack(const QList<CopyToVerify>& copies, const VerifiedCopy& verified);
