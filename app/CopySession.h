#pragma once
#include "support/CopyBatch.h"
#include "support/RowHistory.h"
#include "support/RunProgress.h"
#include "support/SkipReport.h"

#include <QHash>
#include <QSet>

inline size_t qHash(const FileIdentity& id, size_t seed = 0)
{
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

// How a copier spans media.
struct SpanRules {
    QString prompt;        // the exchange dialog's text, "%1" the medium number
    bool retryOverwrites;  // the attempt after OK may replace a file there
    bool estimate;         // the caption tells when the next exchange is due
    bool makeRowFolder;    // a new medium gets the folder of the row being copied
};

// What a copy run or a differential copy keeps while it goes.
struct CopySession {
    CopySession(Port& port, const SpanRules& spanRules) : rules(spanRules), batch(port, folders) {}
    SpanRules rules;
    FolderCache folders;               // folders of the medium kept open between files
    CopyBatch batch;                   // copies not yet durable
    CopyMethods methods;               // kernel copies that source and medium refused
    RowHistory history;                // lines waiting for their files to be durable
    QList<Skipped> skipped;            // named in the report at the end
    QSet<FileIdentity> made;           // files made by this run, and their folded names:
    QSet<QPair<dev_t, QByteArray>> madeNames; // the run never replaces them
    QSet<QPair<dev_t, QByteArray>> cleaned;   // folders whose leftovers are removed
    struct TakenBack {
        QByteArray source;
        int row;
    };
    QList<TakenBack> takenBack;        // copies that a failed commit lost: copied again
    bool fresh = false;        // the medium held nothing when put in, and nothing written since
    bool mediumFailed = false; // a commit failed: the next copy asks for another medium first
    struct Failure {
        CopyOutcome outcome = CopyOutcome::WriteFailed;
        int error = 0;
        QByteArray name;
        quint64 size = 0;
    };
    Failure lastFailure;       // of the attempt that asks for the next medium
    RunProgress progress;      // of the whole run, by bytes
};
