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

// The end-of-run report: one heading per reason, then its paths; empty when nothing.
QString SkipReport(const QList<Skipped>& skipped);
