// The copy history file: one line per copied file, appended when its file is durable.
#include "engine/CopyRun.h"
#include "support/History.h"
#include "support/RegularFile.h"

void CopyRun::WriteHistory(const QList<CopiedFile>& files)
{
    SetStatus(QStringLiteral("ﾛｸﾞﾌｧｲﾙ記録中"));
    if (!Running())
        return;
    QByteArray lines;
    for (const CopiedFile& file : files) {
        // A line break in the name would cut the line in two when it is read back.
        if (file.path.contains('\r') || file.path.contains('\n')) {
            m_skipped.append({file.path, SkipReason::NotRecorded});
            continue;
        }
        lines += FormatLogLine(file.path, file.entry) + "\r\n";
    }
    // The file must exist (the run created it empty) and be a regular file: a FIFO would
    // wait for a reader.
    if (!AppendToRegularFile(FLogFile, lines))
        m_host.ShowMessage(FLogFile + QStringLiteral(" が使えません"));
}
