#pragma once
#include "engine/SkipReport.h"
#include "support/RunSummary.h"

#include <QList>
#include <QString>

// What a run did, for the window to tell.
struct RunResult {
    bool aborted = false;   // the user gave up the run
    QString error;          // an error that ended the run; empty when none
    QString recordError;    // why the record of the media was not made or ends early; empty when none
    qint32 mediaNo = 1;     // the number of the last medium asked for
    qint32 folderIndex = 0; // the row after the last one the copy run reached
    QList<Skipped> skipped; // named in the report
    RunTally tally;         // what was copied
    qint64 elapsedMs = 0;   // from the run's start to its end
};
