/*
 * Reads, creates and extends files through plain descriptors, and turns down whatever fstat does
 * not show to be a regular file. The check is made on the open descriptor, so it holds for the
 * very file that is then used. Failures come back as results, and the functions that open a
 * descriptor close it on every path.
 */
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
    // Gathered apart from contents, so a failed read leaves the caller's array as it was.
    QByteArray data;
    // One block of the file's size, not one grown by copies (a sparse giant grows as it is read).
    data.reserve(std::min<off_t>(st.st_size, off_t(64) << 20));
    char buffer[65536];
    for (off_t at = 0;;) {
        // Reading by offset starts at byte 0 wherever the descriptor stands, and does not move it.
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Only a read of 0 bytes ends the loop, not st_size, so a file that has grown since fstat
        // is read to its present end.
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
    // ENOTDIR means that a part of the path is no folder, so the file cannot exist either.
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
    // close stands before regular, so that a descriptor opened on something else is closed as
    // well.
    return fd >= 0 && close(fd) == 0 && regular;
}

Appended AppendWholeLines(const QString& fileName, const QByteArrayList& lines)
{
    Appended appended;
    // Without O_CREAT a missing file fails here instead of being made.
    const int fd = open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return appended;
    }
    const QByteArray data = lines.join();
    qsizetype done = 0;
    bool ok = true;
    while (ok && done < data.size()) {
        const ssize_t n = write(fd, data.constData() + done, data.size() - done);
        // An interrupted write is tried again; its -1 adds nothing to done. A result of 0 or
        // another error ends the loop.
        ok = n > 0 || (n < 0 && errno == EINTR);
        done += std::max<ssize_t>(n, 0);
    }
    // The lines that went in whole; a cut one is taken out again.
    qsizetype whole = 0;
    // With three lines of 10 bytes and done at 25, whole ends at 20 and lines at 2; the file is
    // then cut to its old size plus 20.
    for (const QByteArray& line : lines) {
        if (whole + line.size() > done)
            break;
        whole += line.size();
        ++appended.lines;
    }
    if (whole < done && ftruncate(fd, st.st_size + whole) != 0)
        ok = false;
    // Comes after the cut, so that the shortened length is made durable too.
    if (fdatasync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    appended.ok = ok && appended.lines == lines.size();
    return appended;
}
