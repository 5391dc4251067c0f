#pragma once
#include "engine/CopyBatch.h"
#include "engine/MediaRecord.h"
#include "engine/RowHistory.h"
#include "engine/RunState.h"
#include "engine/SkipReport.h"
#include "support/RunSummary.h"

// What a run tells of itself: the history lines of its rows (written once their files are
// durable), the record of which medium holds which file, the tally of what was copied and
// the files skipped, named in the report at the end.
class RunLedger {
public:
    RunLedger(Port& port, RunState& state);

    // The run begins: its tally, and its record in the plan's record folder.
    void Begin(RecordKind kind);
    // Medium FMediaNo was put in: its start in the record.
    void MediumStarted(const RemovableDrive& medium);
    // The medium in use is done with: its finish in the record, with its proof and, for one
    // not proven, why.
    void MediumDone(MediumProof proof, const QString& why);
    // The record's last lines: the medium in use finished, the abort, the end. The rows that
    // never became ready are told unfinished.
    void End();

    void Skip(const QByteArray& path, SkipReason reason);
    const QList<Skipped>& skipped() const { return m_skipped; }
    const RunTally& tally() const { return m_tally; }
    // From the run's start to its end (End).
    qint64 elapsedMs() const { return m_elapsedMs; }
    // Why the record was not made or ends early; empty when it is whole.
    const QString& recordError() const { return m_record.error(); }
    const MediaRecord& record() const { return m_record; }

    // The history lines of the copy run's rows (RowHistory). A row is told done to the host
    // once every file of it is committed.
    int OpenRow(int planRow) { return m_history.openRow(planRow); }
    void CloseRow(int row, bool finished) { m_history.closeRow(row, finished); }
    void FileMissed(int row) { m_history.fileMissed(row); }
    void FileInFlight(int row) { m_history.fileInFlight(row); }
    void FileDropped(int row) { m_history.fileDropped(row); }
    // A copy of medium FMediaNo is durable (and, with verification, its medium was mounted
    // afresh or could not be): its history line, its record line, the tally. Verified: its
    // medium was proven.
    void FileCommitted(const QByteArray& source, const QByteArray& relative, const FindData& copied,
                       const QByteArray& sha256, int row, bool verified);
    // After a commit: the history lines of the rows now ready are written, and the record is
    // made as durable as they are when Committed.
    void CommitTaken(bool committed);
    // An aborted copy run leaves no history file.
    void RemoveHistoryFile();

private:
    void WriteHistory(const QList<CopiedFile>& files);

    Port& m_port;
    RunState& m_state;
    RowHistory m_history;     // lines waiting for their files to be durable
    QList<Skipped> m_skipped; // named in the report at the end
    RunTally m_tally;         // what the run copied so far
    MediaRecord m_record;     // which medium holds which file
    qint32 m_recordedMedium = 0; // the medium whose start the record told last, 0 for none
    qint64 m_elapsedMs = 0;
};
