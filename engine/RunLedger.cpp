// The ledger of a run: history lines, record lines, the tally and the skips.
#include "engine/RunLedger.h"
#include "support/History.h"
#include "support/RegularFile.h"
#include "winglue/Logging.h"

#include <QFile>

RunLedger::RunLedger(Port& port, RunState& state)
    : m_port(port), m_state(state), m_tally(state.plan().startTick)
{
}

void RunLedger::Begin(RecordKind kind)
{
    m_tally = RunTally(m_state.plan().startTick);
    m_tally.verifying = m_state.plan().verify;
    m_record = MediaRecord::Open(m_state.plan().recordFolder, kind, m_port.Now().toSecsSinceEpoch(), m_state.plan().sourceFolder);
}

void RunLedger::MediumStarted(const RemovableDrive& medium)
{
    m_record.MediumStarted(m_state.FMediaNo, medium);
    m_recordedMedium = m_state.FMediaNo;
}

void RunLedger::MediumDone(MediumProof proof, const QString& why)
{
    if (m_recordedMedium == 0)
        return;
    m_record.MediumFinished(m_recordedMedium, proof, why, m_port.Now().toSecsSinceEpoch());
    (void)m_record.Flush();
    m_recordedMedium = 0;
}

void RunLedger::End()
{
    m_elapsedMs = quint32(m_port.GetTickCount() - m_tally.startTick);
    CommitTaken(false); // a row that became ready with no commit after it
    for (const int row : m_history.finishedNotReady())
        m_state.host().RowChanged(row, RowState::Unfinished);
    // Not finished by the run (an error ended it): what it holds was not proven.
    if (m_state.plan().verify)
        MediumDone(MediumProof::NotProven, QStringLiteral("ｴﾗｰでｺﾋﾟｰが終わりました"));
    else
        MediumDone(MediumProof::Unverified, {});
    const qint64 now = m_port.Now().toSecsSinceEpoch();
    if (!m_state.FRunning)
        m_record.Aborted(now);
    m_record.Ended(now);
}

void RunLedger::Skip(const QByteArray& path, SkipReason reason)
{
    m_skipped.append({path, reason});
}

void RunLedger::FileCommitted(const QByteArray& source, const QByteArray& relative, const FindData& copied,
                              const QByteArray& sha256, int row, bool verified)
{
    m_history.fileCopied(row, {source, copied});
    m_tally.addCopied(qint64(copied.size), m_state.FMediaNo, verified);
    m_record.FileCopied(m_state.FMediaNo, relative, copied, verified, sha256);
}

void RunLedger::CommitTaken(bool committed)
{
    QList<RowHistory::Outcome> rows;
    const QList<CopiedFile> lines = m_history.takeReady(rows);
    if (!lines.isEmpty() && !m_state.FLogFile.isEmpty())
        WriteHistory(lines);
    for (const RowHistory::Outcome& row : std::as_const(rows))
        if (row.finished) // else the run left it, grayed
            m_state.host().RowChanged(row.planRow, row.whole ? RowState::Done : RowState::Unfinished);
    if (committed) // as durable as the history lines
        (void)m_record.Flush();
}

void RunLedger::RemoveHistoryFile()
{
    const QString& log = m_state.FLogFile;
    if (!log.isEmpty() && !QFile::remove(log))
        qCWarning(lcBrindlemar) << "the history file of the aborted run" << log << "could not be removed";
}

void RunLedger::WriteHistory(const QList<CopiedFile>& files)
{
    m_state.SetStatus(QStringLiteral("ﾛｸﾞﾌｧｲﾙ記録中"));
    if (!m_state.Running())
        return;
    QByteArrayList lines;
    QByteArrayList paths;
    for (const CopiedFile& file : files) {
        // A line break in the name would cut the line in two when it is read back.
        if (file.path.contains('\r') || file.path.contains('\n')) {
            m_skipped.append({file.path, SkipReason::NotRecorded});
            continue;
        }
        lines += FormatLogLine(file.path, file.entry) + "\r\n";
        paths += file.path;
    }
    // The file must exist (the run created it empty) and be a regular file: a FIFO would
    // wait for a reader. What it could not take is named in the report.
    const Appended appended = AppendWholeLines(m_state.FLogFile, lines);
    for (qsizetype i = appended.lines; i < paths.size(); ++i)
        m_skipped.append({paths[i], SkipReason::HistoryNotWritten});
    if (!appended.ok)
        m_state.ShowMessage(m_state.FLogFile + QStringLiteral(" が使えません"));
}
