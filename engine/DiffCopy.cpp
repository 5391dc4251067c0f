// The differential copy: only the files that no picked history file records.
#include "engine/CopyRun.h"
#include "support/FolderEntries.h"
#include "support/History.h"
#include "support/HistoryLines.h"

#include <QFile>

namespace {
// Moves the files of Found that no recorded line answers for into ToCopy, adding their
// sizes to Bytes; each recorded line answers for one file only.
void CompareRow(const FileList& found, HistoryLines& history, QByteArrayList& toCopy, qint64& bytes,
                const std::function<bool()>& running, RunHost& host)
{
    FolderEntries entries;
    for (const QByteArray& file : found.paths()) {
        if (!running())
            return;
        // A file gone since the search has nothing left to copy.
        if (const std::optional<FindData> entry = entries.entryOf(file))
            if (!history.take(FormatLogLine(file, *entry))) {
                toCopy.append(file);
                bytes += static_cast<qint64>(entry->size);
            }
        host.LetLoopRun();
    }
}
}

RunResult CopyRun::ExecuteDiffCopy()
{
    return Execute([this] { DiffCopySteps(); });
}

void CopyRun::DiffCopySteps()
{
    BeginRun(RecordKind::DiffCopy);
    const auto running = [this] { return Running(); };
    HistoryLines history;
    for (const QString& file : std::as_const(m_plan.pickedHistories)) {
        if (!Running())
            break;
        history.addFile(QFile::encodeName(file), [this] {
            m_host.LetLoopRun();
            return Running();
        });
        m_host.LetLoopRun();
    }
    QByteArrayList toCopy;
    qint64 bytes = 0;
    FileList found;
    const int rows = static_cast<int>(m_plan.rows.size());
    for (int r = 0; Running() && r < rows; ++r) {
        const PlannedRow& row = m_plan.rows[r];
        if (row.checked) {
            SetStatus(DisplayPath(row.path) + QStringLiteral(" ﾌｧｲﾙ検索中"));
            FindRowFiles(row, found);
            SetStatus(DisplayPath(row.path) + QStringLiteral("差分検索中"));
            CompareRow(found, history, toCopy, bytes, running, m_host);
            found.clear();
        }
        m_host.LetLoopRun();
    }
    if (Running()) {
        StartProgress(bytes);
        CopyNewFiles(toCopy);
    }
    FinishCopies();
}

void CopyRun::CopyNewFiles(const QByteArrayList& files)
{
    FMediaNo = 1;
    const int count = static_cast<int>(files.size());
    for (int i = 0; Running() && i < count; ++i) {
        CopyTakenBack(i, count);
        CopyEntry(files[i], i, count, -1);
    }
}
