// The differential copy: only the files that no picked history file records.
#include "engine/CopyRun.h"
#include "engine/RowSearch.h"
#include "support/History.h"
#include "support/HistoryLines.h"

#include <QFile>

namespace {
// Moves the files of Found that no recorded line answers for into ToCopy, adding their
// sizes to Bytes; each recorded line answers for one file only.
void CompareRow(const RowSearch::Row& found, HistoryLines& history, QByteArrayList& toCopy, qint64& bytes,
                const std::function<bool()>& running, RunHost& host)
{
    // A stop leaves ToCopy and Bytes half filled, which does no harm because DiffCopySteps asks
    // Running again before it uses them.
    for (size_t i = 0; i < found.size(); ++i) {
        if (!running())
            return;
        if (!history.take(found.line(i))) {
            toCopy.append(found.path(i));
            bytes += static_cast<qint64>(found.bytes(i));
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
    QByteArrayList toCopy;
    qint64 bytes = 0;
    FindNewFiles(toCopy, bytes);
    if (Running()) {
        StartProgress(bytes);
        CopyNewFiles(toCopy);
    }
    // Stands outside the test so that a stopped run, too, gets its pending copies settled and its
    // skipped files reported.
    FinishCopies();
}

void CopyRun::FindNewFiles(QByteArrayList& toCopy, qint64& bytes)
{
    const auto running = [this] { return Running(); };
    // The rows are searched while the history files are read.
    QByteArrayList checked;
    for (const PlannedRow& row : std::as_const(m_plan.rows))
        if (row.checked)
            checked.append(row.path);
    // The search gets the checked rows only, so next below must be called once for each checked
    // row and in the same order. With rows A, B and C and B unchecked, the second call comes at r
    // = 2 and yields C; a call for B would pair it with C's files.
    RowSearch search(m_plan.sourceFolder, checked, m_plan.masks);
    HistoryLines history;
    // All picked histories are read before the first row is compared, otherwise a file recorded
    // only in the last one would be copied again.
    for (const QString& file : std::as_const(m_plan.pickedHistories)) {
        if (!Running())
            break;
        history.addFile(QFile::encodeName(file), [this] {
            m_host.LetLoopRun();
            return Running();
        });
        m_host.LetLoopRun();
    }
    const int rows = static_cast<int>(m_plan.rows.size());
    for (int r = 0; Running() && r < rows; ++r) {
        const PlannedRow& row = m_plan.rows[r];
        if (row.checked) {
            SetStatus(DisplayPath(row.path) + QStringLiteral(" ﾌｧｲﾙ検索中"));
            const RowSearch::Row found = search.next();
            // The row is not left out: whatever was found of an unreadable folder is still
            // compared and may be copied.
            if (!found.readable)
                m_skipped.append({JoinPath(m_plan.sourceFolder, row.path), SkipReason::FolderUnreadable});
            SetStatus(DisplayPath(row.path) + QStringLiteral("差分検索中"));
            CompareRow(found, history, toCopy, bytes, running, m_host);
        }
        m_host.LetLoopRun();
    }
}

void CopyRun::CopyNewFiles(const QByteArrayList& files)
{
    FMediaNo = 1;
    const int count = static_cast<int>(files.size());
    for (int i = 0; Running() && i < count; ++i) {
        // Copies lost by a failed commit go first, before the next new file.
        CopyTakenBack(i, count);
        // The list runs across rows, so -1 is passed in place of a row index. For the last file
        // the subspan starts at the end of the list and is empty, which std::span allows.
        CopyEntry(files[i], i, count, -1, std::span(files).subspan(size_t(i) + 1));
    }
}
