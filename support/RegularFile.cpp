#include "support/RegularFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadRegularFile(int fd, QByteArray* contents)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QByteArray data;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        data.append(buffer, n);
        at += n;
    }
    *contents = data;
    return true;
}

FileRead ReadRegularFile(const QString& fileName, QByteArray* contents)
{
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Refused;
    const bool read = ReadRegularFile(fd, contents);
    close(fd);
    return read ? FileRead::Done : FileRead::Refused;
}

bool CreateEmptyRegularFile(const QString& fileName)
{
    const int fd = open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    struct stat st;
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    return fd >= 0 && close(fd) == 0 && regular;
}

bool AppendToRegularFile(const QString& fileName, const QByteArray& data)
{
    const int fd = open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = write(fd, data.constData() + done, data.size() - done);
        ok = n > 0 || (n < 0 && errno == EINTR);
        done += std::max<ssize_t>(n, 0);
    }
    if (fd >= 0 && close(fd) != 0)
        ok = false;
    return ok;
}
