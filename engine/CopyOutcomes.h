#pragma once
#include "winglue/Port.h"

#include <QString>
#include <optional>

// What each way a file copy can end means for a run: the one table of the outcomes.

// Why a file or folder of a run is not on any medium, or not in the history. The report
// names them under one heading each, in this order.
enum class SkipReason {
    FolderUnreadable,
    FileUnreadable,
    ChangedWhileCopied,
    NameRefused,
    TooLarge,
    NotWritten,  // the medium failed it and the run ended before another took it
    NotRecorded, // copied, but its name cannot be written as a history line
    HistoryNotWritten, // copied, but the history file did not take its line
    FolderOffMedium,   // its folder on the medium is a link or another file system's mount point
};

struct OutcomeMeaning {
    enum Effect {
        Copied,     // pending in the batch, copied once the batch is durable
        NextMedium, // the medium cannot take it: ask for the next one and try again there
        Skip,       // no medium would take it: named in the report
    };
    Effect effect;
    // NextMedium: the exchange dialog's cause, "%1" the file's name, "%2" its size, "%3" how
    // many files the medium lost.
    QString cause;
    // Skip: the heading the file is named under.
    SkipReason reason = SkipReason::NotWritten;
};
OutcomeMeaning MeaningOf(CopyOutcome outcome);

// The exchange dialog's second line after an attempt that ended with Outcome, for the file
// FileName of Size bytes; Files: how many the medium lost.
QString ExchangeCause(CopyOutcome outcome, const QByteArray& fileName, quint64 size, qint64 files = 0);
// The report's heading of Reason.
QString SkipHeading(SkipReason reason);
// Whether a file named for Reason is on a medium all the same (only its history line is
// missing).
bool IsOnAMedium(SkipReason reason);

// A failure for want of room, or whose cause the medium did not tell (fusefat answers EPERM
// for a full medium and for a refused name alike).
struct FailedCopy {
    CopyOutcome outcome = CopyOutcome::WriteFailed; // MediumFull, CreateFailed or WriteFailed
    quint64 size = 0;               // the file's bytes
    std::optional<qint64> free;     // bytes free on the medium after the failure
    std::optional<qint64> capacity; // the whole medium
    bool fresh = false; // the medium held nothing when it was put in, and nothing was written since
};
// Why the file is skipped (TooLarge or NameRefused); none when the medium is full and the
// next one is wanted. A medium that is full is full; a file larger than what an empty medium
// has free is too large.
std::optional<CopyOutcome> SkipCause(const FailedCopy& failure);
