#pragma once
#include "engine/CopyOutcomes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A file or folder of a run that is not on any medium, or not in the history.
struct Skipped {
    QByteArray path;
    SkipReason reason;
};

// The end-of-run report: one heading per reason, then its paths, each once; empty when
// nothing. A folder's path ends with "/".
QString SkipReport(const QList<Skipped>& skipped);
// The entries of Skipped that are on no medium (else copied, only not in the history).
qint64 NotCopiedCount(const QList<Skipped>& skipped);
