// The copy history file: one line per copied file, appended per batch.
#include "app/Prompts.h"
#include "app/TForm1.h"
#include "support/History.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

void TForm1::WriteHistory(const QList<CopiedFile>& files)
{
    SetStatus(QStringLiteral("ﾛｸﾞﾌｧｲﾙ記録中"));
    if (!FRunning)
        return;
    QByteArray lines;
    for (const CopiedFile& file : files)
        lines += FormatLogLine(file.path, file.entry) + "\r\n";
    // The file must exist: the run created it empty.
    const int fd = ::open(QFile::encodeName(FLogFile).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    bool ok = fd >= 0;
    for (qsizetype done = 0; ok && done < lines.size();) {
        const ssize_t n = ::write(fd, lines.constData() + done, lines.size() - done);
        ok = n > 0 || (n < 0 && errno == EINTR);
        done += std::max<ssize_t>(n, 0);
    }
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok)
        prompts().Message(this, FLogFile + QStringLiteral(" が使えません"));
}
