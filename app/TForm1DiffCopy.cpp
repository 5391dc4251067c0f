// The differential copy: only the files that no picked history file records.
#include "app/CopySession.h"
#include "app/TForm1.h"
#include "support/FolderEntries.h"
#include "support/History.h"
#include "support/HistoryLines.h"

#include <QFile>
#include <QLabel>
#include <QScopeGuard>

namespace {
// Moves the files of Found that no recorded line answers for into ToCopy, adding their
// sizes to Bytes; each recorded line answers for one file only.
void CompareRow(TForm1& form, const FileList& found, HistoryLines& history, QByteArrayList& toCopy,
                qint64& bytes)
{
    FolderEntries entries;
    for (const QByteArray& file : found.paths()) {
        if (!form.FRunning)
            return;
        // A file gone since the search has nothing left to copy.
        if (const std::optional<FindData> entry = entries.entryOf(file))
            if (!history.take(FormatLogLine(file, *entry))) {
                toCopy.append(file);
                bytes += static_cast<qint64>(entry->size);
            }
        form.PumpMessages();
    }
}
}

void TForm1::MRDiffCopyClick()
{
    const QStringList picked = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::ExistingFiles));
    if (picked.isEmpty())
        return;
    FRunning = true;
    SetBusy(true);
    const auto end = qScopeGuard([this] { EndRun(); }); // also when an error ends the run
    FLogFile.clear();
    // Each file gets its own folder; nothing on a medium is ever overwritten.
    BeginRun({QStringLiteral("追加分 %1枚目のﾒﾃﾞｨｱを挿入してください"), false, false, false});
    HistoryLines history;
    for (const QString& file : picked) {
        if (!FRunning)
            break;
        history.addFile(QFile::encodeName(file), [this] {
            PumpMessages();
            return FRunning;
        });
        PumpMessages();
    }
    QByteArrayList toCopy;
    qint64 bytes = 0;
    FileList found;
    for (int r = 0; FRunning && r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        if (row->checkState() == Qt::Checked) {
            SetStatus(row->text() + QStringLiteral(" ﾌｧｲﾙ検索中"));
            FindRowFiles(*row, found);
            SetStatus(row->text() + QStringLiteral("差分検索中"));
            CompareRow(*this, found, history, toCopy, bytes);
            found.clear();
        }
        PumpMessages();
    }
    if (FRunning) {
        StartProgress(bytes);
        CopyNewFiles(toCopy);
    }
    FinishCopies();
    if (FRunning)
        NotifyRunEnd(true);
}

void TForm1::CopyNewFiles(const QByteArrayList& files)
{
    FMediaNo = 1;
    FRunning = true;
    const int count = static_cast<int>(files.size());
    for (int i = 0; FRunning && i < count; ++i) {
        CopyTakenBack(i, count);
        CopyEntry(files[i], i, count, -1);
    }
}
