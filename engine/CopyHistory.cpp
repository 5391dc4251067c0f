// The copy history file: one line per copied file, appended when its file is durable.
#include "engine/CopyRun.h"
#include "support/History.h"
#include "support/RegularFile.h"

void CopyRun::WriteHistory(const QList<CopiedFile>& files)
{
    SetStatus(QStringLiteral("ﾛｸﾞﾌｧｲﾙ記録中"));
    if (!Running())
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
    const Appended appended = AppendWholeLines(FLogFile, lines);
    for (qsizetype i = appended.lines; i < paths.size(); ++i)
        m_skipped.append({paths[i], SkipReason::HistoryNotWritten});
    if (!appended.ok)
        m_host.ShowMessage(FLogFile + QStringLiteral(" が使えません"));
}
