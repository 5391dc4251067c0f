#pragma once
#include "engine/CommitPipeline.h"
#include "engine/MediaSpanner.h"
#include "engine/RunLedger.h"
#include "engine/RunState.h"
#include "support/FileDir.h"

#include <QByteArrayList>
#include <span>

// The files of a run, one after another: the copy run's checked rows in their order, or the
// differential copy's list of the files that no picked history file records. Each file goes
// through the spanner onto the media and through the pipeline into a durable batch.
class RowLoop {
public:
    RowLoop(Port& port, RunState& state, RunLedger& ledger, CommitPipeline& pipeline, MediaSpanner& spanner);

    // The copy run: every checked row onto the media, with its history lines.
    void CopyRows();
    // The differential copy: the files of the checked rows that no picked history file
    // records (DiffCopy.cpp).
    void DiffCopySteps();

private:
    // Adds the files of the row's folder for every mask, each once, as the copy commands
    // take them; a folder that cannot be read is named in the report, and its row of the
    // ledger misses files.
    void FindRowFiles(const PlannedRow& row, int ledgerRow, FileList& files);
    // The bytes of the files of the checked rows, as the copy run takes them.
    qint64 CheckedRowBytes();
    // The files of one folder row, Row of the ledger.
    void CopyFiles(const QByteArrayList& files, int row);
    // The files of the checked rows that no picked history file records, in row order, and
    // their bytes.
    void FindNewFiles(QByteArrayList& toCopy, qint64& bytes);
    void CopyNewFiles(const QByteArrayList& files);
    // One entry of a copier's list: status line, copy across media, bookkeeping. Next: the
    // entries after it, which may be read ahead.
    CopyOutcome CopyEntry(const QByteArray& source, int index, int count, int row,
                          std::span<const QByteArray> next = {});
    // The files that a failed commit lost, copied again.
    void CopyTakenBack(int index, int count);
    // Commits what is still pending, copies again what a failed commit lost, and reports
    // what was skipped.
    void FinishCopies();

    Port& m_port;
    RunState& m_state;
    const RunPlan& m_plan;
    RunLedger& m_ledger;
    CommitPipeline& m_pipeline;
    MediaSpanner& m_spanner;
};
