#pragma once
#include "engine/CopyBatch.h"
#include "engine/MadeFiles.h"
#include "engine/MediaRecord.h"
#include "engine/MediumFinder.h"
#include "engine/RowHistory.h"
#include "engine/RunHost.h"
#include "engine/RunPlan.h"
#include "engine/RunResult.h"
#include "support/FileDir.h"
#include "support/RepaintThrottle.h"
#include "support/RunProgress.h"


// A copy run or a differential copy: the files of the plan's checked rows onto the media in
// the chosen drive, one medium after another, in batches made durable together. It runs on
// the thread that calls it and talks to its caller only through its host.
class CopyRun {
public:
    CopyRun(Port& port, RunHost& host, RunPlan plan);
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    // The copy run: every checked row onto the media, with its history lines.
    RunResult ExecuteCopy();
    // The differential copy: the files of the checked rows that no picked history file
    // records.
    RunResult ExecuteDiffCopy();

private:
    // --- The copy run (CopyRun.cpp) ---
    // Whether the run goes on: not aborted in the exchange dialog, and still wanted.
    bool Running();
    void SetStatus(const QString& text);
    // Adds the files of the row's folder for every mask, each once, as the copy commands
    // take them; a folder that cannot be read is named in the report.
    void FindRowFiles(const PlannedRow& row, FileList& files);
    // The bytes of the files of the checked rows, as the copy run takes them.
    qint64 CheckedRowBytes();
    RunResult Result();
    // Runs Steps; an error they raise ends the run and is told in the result.
    RunResult Execute(const std::function<void()>& steps);

    // --- The differential copy (DiffCopy.cpp) ---
    void DiffCopySteps();
    // The files of the checked rows that no picked history file records, in row order, and
    // their bytes.
    void FindNewFiles(QByteArrayList& toCopy, qint64& bytes);
    void CopyNewFiles(const QByteArrayList& files);

    // --- The history file (CopyHistory.cpp) ---
    void WriteHistory(const QList<CopiedFile>& files);

    // --- The spanning copier (SpanningCopier.cpp) ---
    void CopyFiles(const QByteArrayList& files);
    // Starts a run's copying on the medium now in the chosen drive, and its record.
    void BeginRun(RecordKind kind);
    // The record's last lines: the medium in use finished, the abort, the end.
    void EndRecord();
    // The progress bar spans the run's bytes from now on.
    void StartProgress(qint64 totalBytes);
    // The bar shows the run's progress: a few times a second, or Now.
    void ShowProgress(bool now);
    // The destination on the medium of a source path below the source folder.
    MediumPath DestinationOf(const QByteArray& source, const RemovableDrive& target) const;
    // A medium was put in: whether it held nothing; its start in the record.
    void MediumPutIn(const std::optional<RemovableDrive>& target);
    // The medium in use is done with: its finish in the record.
    void MediumDone();
    // The folder of a row (its relative path) on the medium of Target, with its parents.
    void MakeRowFolder(const RemovableDrive& target, const QByteArray& row);
    // The copy session on Target's medium, opened when it is the first use of that medium.
    CopySession& SessionOn(const RemovableDrive& target);
    // One entry of a copier's list: status line, copy across media, bookkeeping. Next: the
    // entries after it, which may be read ahead.
    CopyOutcome CopyEntry(const QByteArray& source, int index, int count, int row,
                          std::span<const QByteArray> next = {});
    // Copies Source, asking for the next medium while the medium cannot take it, until it
    // is copied, skipped, or the user aborts. The outcome of the last attempt.
    CopyOutcome CopySpanning(const QByteArray& source, int row, std::span<const QByteArray> next);
    // One attempt of Source onto Target: Copied (pending in the batch), a skip cause, or an
    // outcome that asks for the next medium.
    CopyOutcome CopyOnto(const QByteArray& source, bool failIfExists,
                         const std::optional<RemovableDrive>& target, int row, std::span<const QByteArray> next);
    // Asks for the next medium with the cause of the last failure; the answer.
    ExchangeAnswer AskForNextMedium();
    // The files that a failed commit lost, copied again.
    void CopyTakenBack(int index, int count);
    // Commits what is still pending, copies again what a failed commit lost, and reports
    // what was skipped.
    void FinishCopies();
    // Makes every batch durable; then the files count as copied and the history lines of
    // finished rows are written. False when one failed.
    [[nodiscard]] bool CommitBatch();
    // Starts committing the filling batch while the copying goes on.
    void CommitInBackground();
    // Takes the outcome of the batch in flight, if any, waiting for it: its files count as
    // copied or are taken back. False when it failed.
    [[nodiscard]] bool TakeCommitted();

    Port& m_port;
    RunHost& m_host;
    RunPlan m_plan;
    MediumFinder m_medium;

    // The run's state, under the names the program's design gives it.
    bool FRunning = true;     // false once the user aborted in the exchange dialog
    qint32 FFolderIndex = 0;  // the row being copied
    qint32 FMediaNo = 1;      // the medium being filled, counted from 1
    quint32 FStartTick = 0;   // when the medium being filled was started
    QString FLogFile;         // the history file; empty for none

    QString m_status;         // the status line as the run last set it
    std::unique_ptr<CopySession> m_session; // of the medium being written; outlives the batches
    CopyBatch m_batch;        // copies not yet durable
    RowHistory m_history;     // lines waiting for their files to be durable
    QList<Skipped> m_skipped; // named in the report at the end
    MadeFiles m_made;         // files made by this run: it never replaces them
    struct TakenBack {
        QByteArray source;
        int row;
    };
    QList<TakenBack> m_takenBack; // copies that a failed commit lost: copied again
    bool m_fresh = false;        // the medium held nothing when put in, and nothing written since
    std::optional<qint64> m_maxFileSize; // of the medium's file system
    // A commit failed, so: the next copy asks for another medium first, telling why.
    std::optional<CopyOutcome> m_mediumFailed;
    struct Failure {
        CopyOutcome outcome = CopyOutcome::WriteFailed;
        QByteArray name;
        quint64 size = 0;
    };
    Failure m_lastFailure;      // of the attempt that asks for the next medium
    RunProgress m_progress;     // of the whole run, by bytes
    RunTally m_tally;           // what the run copied so far
    MediaRecord m_record;       // which medium holds which file
    qint32 m_recordedMedium = 0; // the medium whose start the record told last, 0 for none
    RepaintThrottle m_throttle; // of the progress bar
};
