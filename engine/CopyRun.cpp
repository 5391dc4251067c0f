// The copy run: every checked folder row onto the media in the chosen drive.
#include "engine/CopyRun.h"
#include "support/AppError.h"
#include "support/FolderSizes.h"
#include "support/RowFiles.h"
#include "winglue/Logging.h"

#include <QFile>
#include <exception>

CopyRun::CopyRun(Port& port, RunHost& host, RunPlan plan)
    : m_port(port), m_host(host), m_plan(std::move(plan)),
      m_medium(port, host, m_plan.drive, m_plan.mediaWaitMs), FStartTick(m_plan.startTick),
      FLogFile(m_plan.historyFile), m_batch(port, m_folders), m_tally(m_plan.startTick)
{
}

bool CopyRun::Running()
{
    if (FRunning && !m_host.Wanted())
        FRunning = false;
    return FRunning;
}

void CopyRun::SetStatus(const QString& text)
{
    m_status = text;
    m_host.ShowStatus(text);
}

void CopyRun::FindRowFiles(const PlannedRow& row, FileList& files)
{
    if (!RowFiles(m_plan.sourceFolder, row.path, m_plan.masks, files,
                  [this](const QByteArray&) { m_host.LetLoopRun(); }))
        m_skipped.append({JoinPath(m_plan.sourceFolder, row.path), SkipReason::FolderUnreadable});
}

qint64 CopyRun::CheckedRowBytes()
{
    qint64 bytes = 0;
    for (const PlannedRow& row : std::as_const(m_plan.rows)) {
        if (!row.checked)
            continue;
        // The size calculation's records, when they are current.
        bytes += row.bytes ? *row.bytes
                           : FolderBytes(m_plan.sourceFolder, row.path, m_plan.masks,
                                         [this](const QByteArray&) { m_host.LetLoopRun(); });
    }
    return bytes;
}

RunResult CopyRun::Result()
{
    RunResult result;
    result.aborted = !FRunning;
    result.mediaNo = FMediaNo;
    result.folderIndex = FFolderIndex;
    result.skipped = m_skipped;
    result.tally = m_tally;
    return result;
}

RunResult CopyRun::Execute(const std::function<void()>& steps)
{
    QString error;
    try {
        steps();
    } catch (const AppError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    m_methods.readAhead.reset();
    EndRecord();
    RunResult result = Result();
    result.error = error;
    return result;
}

RunResult CopyRun::ExecuteCopy()
{
    return Execute([this] {
        BeginRun(RecordKind::Copy);
        StartProgress(CheckedRowBytes());
        FileList files;
        const int rows = static_cast<int>(m_plan.rows.size());
        for (FFolderIndex = 0; Running() && FFolderIndex < rows; ++FFolderIndex) {
            const PlannedRow& row = m_plan.rows[FFolderIndex];
            if (!row.checked)
                continue;
            m_host.RowChanged(FFolderIndex, RowState::Copying);
            MakeRowFolder(m_medium.Chosen(), row.path);
            SetStatus(DisplayPath(row.path) + QStringLiteral(" ﾌｧｲﾙ検索中"));
            FindRowFiles(row, files);
            CopyFiles(files.paths());
            files.clear();
            if (Running())
                m_host.RowChanged(FFolderIndex, RowState::Done);
        }
        FinishCopies();
        // An aborted run leaves no history file.
        if (!Running() && !FLogFile.isEmpty() && !QFile::remove(FLogFile))
            qCWarning(lcBrindlemar) << "the history file of the aborted run" << FLogFile << "could not be removed";
    });
}
