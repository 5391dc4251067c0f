#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Why a file or folder of a run is not on any medium, or not in the history.
enum class SkipReason {
    FolderUnreadable,
    FileUnreadable,
    ChangedWhileCopied,
    NameRefused,
    TooLarge,
    NotWritten,  // the medium failed it and the run ended before another took it
    NotRecorded, // copied, but its name cannot be written as a history line
};

struct Skipped {
    QByteArray path;
    SkipReason reason;
};

// The reason for a copy outcome that skips the file.
SkipReason SkipReasonOf(CopyOutcome outcome);
// The end-of-run report: one heading per reason, then its paths, each once; empty when
// nothing. A folder's path ends with "/".
QString SkipReport(const QList<Skipped>& skipped);
