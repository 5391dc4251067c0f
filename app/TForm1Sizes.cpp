// Size calculation and the status summary.
#include "app/TForm1.h"
#include "support/FolderSizes.h"
#include "support/SizeSummary.h"

#include <QListWidget>
#include <QScopeGuard>

namespace {
// Raised from inside a folder search when the stop item was chosen, so that a search of a
// large folder does not run on to its end.
struct SearchStopped {};

}

// A folder that cannot be read (to its end) gives what it yielded and sets Unreadable; the
// calculation goes on.
bool TForm1::CollectFiles(int dir, const QByteArray& folder, FileList& files, bool* unreadable)
{
    const EntryProc eachEntry = [this](const QByteArray&) {
        PumpMessages();
        if (FSizeStop)
            throw SearchStopped{};
    };
    *unreadable = false;
    try {
        for (const QString& mask : std::as_const(FMaskList)) {
            if (FSizeStop)
                break;
            if (!FindFiles(dir, folder, mask, kFileSelection, files, eachEntry))
                *unreadable = true;
            PumpMessages();
        }
    } catch (const SearchStopped&) {
    }
    return !FSizeStop;
}

qint64 TForm1::SumSizes(int dir, const QByteArray& folder, const FileList& files)
{
    const FolderSizes sizes(dir, folder);
    qint64 bytes = 0;
    for (qsizetype i = 0; i < files.size() && !FSizeStop; ++i) {
        bytes += sizes.sizeOf(files.at(i));
        PumpMessages();
    }
    return bytes;
}

void TForm1::MeasureRows()
{
    FileList files;
    const int rows = RowCount();
    for (int r = 0; r < rows; ++r) {
        FolderRow* row = Row(r);
        // The pump is throttled: a screen shows a few dozen status texts a second, and
        // repainting one per folder would cost more than measuring the folder.
        SetStatus(row->text() + QStringLiteral(" ﾌｧｲﾙ検索中"));
        PumpMessages();
        const QByteArray folder = JoinPath(FFromFolder, row->path());
        // One handle on the folder serves its search and its measuring.
        const FileHandle dir = OpenFolderHandle(FFromFolder, folder);
        bool unreadable = false;
        if (!CollectFiles(dir.fd(), folder, files, &unreadable))
            return; // the row keeps its old record
        SetStatus(row->text() + QStringLiteral(" 容量計算中"));
        PumpMessages();
        auto item = std::make_unique<TFolderItem>();
        item->Unreadable = unreadable;
        item->TotalBytes = SumSizes(dir.fd(), folder, files);
        item->FileCount = static_cast<qint32>(files.size());
        row->item = std::move(item);
        files.clear();
        if (FSizeStop)
            return;
    }
}

void TForm1::MEFileSizeClick()
{
    SetBusy(true, BusyKind::Size);
    const auto idle = qScopeGuard([this] { SetBusy(false, BusyKind::Size); });
    // An error ends it with an empty status line (the error report names the file), the
    // window idle before the report.
    auto clearStatus = qScopeGuard([this] { SetStatus(QString()); });
    FSizeStop = false;
    FSized = false;
    MeasureRows();
    clearStatus.dismiss();
    if (FSizeStop) {
        SetStatus(QStringLiteral("計算中止"));
    } else {
        FSized = true;
        ShowSummary();
    }
}

void TForm1::MEFileSizeStopClick()
{
    FSizeStop = true;
}

void TForm1::ShowSummary()
{
    if (!FSized)
        return;
    qint64 files = 0;
    qint64 bytes = 0;
    qint64 unreadable = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        if (row->checkState() == Qt::Checked && row->item) {
            files += row->item->FileCount;
            bytes += row->item->TotalBytes;
            unreadable += row->item->Unreadable ? 1 : 0;
        }
    }
    SetStatus(SummaryText(files, bytes, FFreeSpace, unreadable));
}
