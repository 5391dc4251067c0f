// Size calculation and the status summary.
#include "app/TForm1.h"
#include "support/ByteSum.h"
#include "support/SizeSummary.h"

#include <QListWidget>

// Measures the folders of all rows in a job and sums up the checked ones in the status line. The
// job gets copies of the paths and masks, and SizesMeasured stores its records on the rows. FSized
// is set only after a full measurement without error or stop, and ShowSummary shows nothing until
// then.
void TForm1::MEFileSizeClick()
{
    SetBusy(true, BusyKind::Size);
    FSizeStop = false;
    FSized = false;
    SizePlan plan{FFromFolder, {}, FMaskList};
    plan.rows.reserve(RowCount()); // the number of rows is taken once
    for (int r = 0; r < RowCount(); ++r)
        plan.rows.append(Row(r)->path());
    m_jobs.Start<SizeResult>([plan](JobHost& host) { return MeasureRows(plan, host); },
                             [this](const SizeResult& result) { guarded([&] { SizesMeasured(result); }); });
}

void TForm1::SizesMeasured(const SizeResult& result)
{
    // Records match rows by index, so the list must keep its rows and order during the job. A
    // shorter result leaves the later rows' items untouched.
    for (int r = 0; r < result.records.size(); ++r) {
        const RowSize& measured = result.records.at(r);
        auto item = std::make_unique<TFolderItem>();
        item->FileCount = measured.fileCount;
        item->TotalBytes = measured.totalBytes;
        item->Unreadable = measured.unreadable;
        Row(r)->item = std::move(item);
    }
    if (!result.error.isEmpty()) {
        // An error ends it with an empty status line (the report names the file), the window
        // idle before the report.
        SetStatus(QString());
        SetBusy(false, BusyKind::Size);
        prompts().Error(this, result.error);
        return;
    }
    // Records stored before a stop stay on their rows, but FSized is still false, so they are not
    // used.
    if (FSizeStop) {
        SetStatus(QStringLiteral("計算中止"));
    } else {
        FSized = true;
        ShowSummary();
    }
    SetBusy(false, BusyKind::Size);
}

void TForm1::MEFileSizeStopClick()
{
    FSizeStop = true;
    m_jobs.Stop();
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
            bytes = AddBytes(bytes, row->item->TotalBytes);
            // Counts folders, not files.
            unreadable += row->item->Unreadable ? 1 : 0;
        }
    }
    SetStatus(SummaryText(files, bytes, FFreeSpace, unreadable));
}
