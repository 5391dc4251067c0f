/*
 * Repeats short transfers until n bytes have moved. Both functions take a negative offset as the
 * file's own position, and an n of zero succeeds without a call.
 */
#include "winglue/AllBytes.h"

#include <cerrno>
#include <unistd.h>

bool ReadAll(int fd, char* data, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t r = at < 0 ? ::read(fd, data, size_t(n)) : ::pread(fd, data, size_t(n), at);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and leaves errno alone.
        if (r <= 0)
            return false;
        data += r;
        n -= r;
        // An offset moves along with the data: 100 becomes 140 after 40 bytes.
        at = at < 0 ? at : at + r;
    }
    return true;
}

bool WriteAll(int fd, const char* data, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t w = at < 0 ? ::write(fd, data, size_t(n)) : ::pwrite(fd, data, size_t(n), at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
        at = at < 0 ? at : at + w;
    }
    return true;
}
