// The copy history file: one line per copied file, appended when its file is durable.
#include "app/CopySession.h"
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/History.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    const int fd = ::open(QFile::encodeName(FLogFile).constData(),
                          O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
