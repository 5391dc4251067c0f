// The differential copy: only the files that no picked history file records.
#include "engine/RowLoop.h"
#include "engine/RowSearch.h"
#include "support/ByteSum.h"
#include "support/History.h"
#include "support/HistoryLines.h"

#include <QFile>

namespace {
// Moves the files of Found that no recorded line answers for into ToCopy, adding their
// sizes to Bytes; each recorded line answers for one file only.
void CompareRow(const RowSearch::Row& found, HistoryLines& history, QByteArrayList& toCopy, qint64& bytes,
                const std::function<bool()>& running)
{
    for (size_t i = 0; i < found.size(); ++i) {
        if (!running())
            return;
        if (!history.take(found.line(i))) {
            toCopy.append(found.path(i));
            bytes = AddBytes(bytes, static_cast<qint64>(found.bytes(i)));
        }
    }
}
}

void RowLoop::DiffCopySteps()
{
    QByteArrayList toCopy;
    qint64 bytes = 0;
    FindNewFiles(toCopy, bytes);
    if (m_state.Running()) {
        m_state.StartProgress(bytes);
        CopyNewFiles(toCopy);
    }
    FinishCopies();
}

void RowLoop::FindNewFiles(QByteArrayList& toCopy, qint64& bytes)
{
    const auto running = [this] { return m_state.Running(); };
    // The rows are searched while the history files are read.
    QByteArrayList checked;
    for (const PlannedRow& row : std::as_const(m_plan.rows))
        if (row.checked)
            checked.append(row.path);
    RowSearch search(m_plan.sourceFolder, checked, m_plan.masks);
    HistoryLines history;
    for (const QString& file : std::as_const(m_plan.pickedHistories)) {
        if (!running())
            break;
        history.addFile(QFile::encodeName(file), running);
    }
    const int rows = static_cast<int>(m_plan.rows.size());
    for (int r = 0; running() && r < rows; ++r) {
        const PlannedRow& row = m_plan.rows[r];
        if (row.checked) {
            m_state.SetStatus(DisplayPath(row.path) + QStringLiteral(" ﾌｧｲﾙ検索中"));
            const RowSearch::Row found = search.next();
            if (!found.readable)
                m_ledger.Skip(JoinPath(m_plan.sourceFolder, row.path), SkipReason::FolderUnreadable);
            m_state.SetStatus(DisplayPath(row.path) + QStringLiteral("差分検索中"));
            CompareRow(found, history, toCopy, bytes, running);
        }
    }
}

void RowLoop::CopyNewFiles(const QByteArrayList& files)
{
    m_state.FMediaNo = 1;
    const int count = static_cast<int>(files.size());
    for (int i = 0; m_state.Running() && i < count; ++i) {
        CopyTakenBack(i, count);
        CopyEntry(files[i], i, count, -1, std::span(files).subspan(size_t(i) + 1));
    }
}
