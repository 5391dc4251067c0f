// Size calculation and the status summary.
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/FolderSizes.h"
#include "support/SizeSummary.h"

#include <QListWidget>
#include <QScopeGuard>

namespace {
// Raised from inside a folder search when the stop item was chosen, so that a search of a
// large folder does not run on to its end.
struct SearchStopped {};

}

// A folder that cannot be read ends the calculation, as a file that cannot be opened does.
bool TForm1::CollectFiles(const QByteArray& folder, FileList& files)
{
    const EntryProc eachEntry = [this](const QByteArray&) {
        PumpMessages();
        if (FSizeStop)
            throw SearchStopped{};
    };
    try {
        for (const QString& mask : std::as_const(FMaskList)) {
            if (FSizeStop)
                break;
            if (!FindFiles(folder, mask, kFileSelection, files, eachEntry))
                throw AppError(QStringLiteral("%1 を読めません").arg(DisplayPath(folder)));
            PumpMessages();
        }
    } catch (const SearchStopped&) {
    }
    return !FSizeStop;
}

qint64 TForm1::SumSizes(const QByteArray& folder, const FileList& files)
{
    const FolderSizes sizes(folder);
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
        if (!CollectFiles(folder, files))
            return; // the row keeps its old record
        SetStatus(row->text() + QStringLiteral(" 容量計算中"));
        PumpMessages();
        auto item = std::make_unique<TFolderItem>();
        item->TotalBytes = SumSizes(folder, files);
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
    for (int r = 0; r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        if (row->checkState() == Qt::Checked && row->item) {
            files += row->item->FileCount;
            bytes += row->item->TotalBytes;
        }
    }
    SetStatus(SummaryText(files, bytes, FFreeSpace));
}
