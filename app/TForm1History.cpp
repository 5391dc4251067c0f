// The copy history file: one line per copied file, appended when its file is durable.
#include "app/CopySession.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/History.h"
#include "support/RegularFile.h"

void TForm1::WriteHistory(const QList<CopiedFile>& files)
{
    SetStatus(QStringLiteral("ﾛｸﾞﾌｧｲﾙ記録中"));
    if (!FRunning)
        return;
    QByteArray lines;
    for (const CopiedFile& file : files) {
        // A line break in the name would cut the line in two when it is read back.
        if (file.path.contains('\r') || file.path.contains('\n')) {
            if (m_session)
                m_session->skipped.append({file.path, SkipReason::NotRecorded});
            continue;
        }
        lines += FormatLogLine(file.path, file.entry) + "\r\n";
    }
    // The file must exist (the run created it empty) and be a regular file: a FIFO would
    // wait for a reader.
    if (!AppendToRegularFile(FLogFile, lines))
        prompts().Message(this, FLogFile + QStringLiteral(" が使えません"));
}
