#include "winglue/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 8 << 20; // progress and the message loop between chunks

struct Fd {
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
    int release() { int f = fd; fd = -1; return f; }
};

bool writeAll(int fd, const char* data, qint64 n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Copies Size bytes from In to Out; kernel copy first, plain read/write when refused.
bool copyData(int in, int out, qint64 size, const CopyProgress& progress)
{
    qint64 done = 0;
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    while (done < size) {
        const qint64 want = std::min(kChunk, size - done);
        qint64 got = -1;
        if (kernel) {
            got = copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
                            || errno == EOPNOTSUPP || errno == EBADF)) {
                got = sendfile(out, in, nullptr, want);
                if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
                    kernel = false;
                    continue;
                }
            }
        } else {
            if (!buffer)
                buffer.reset(new char[1 << 20]);
            got = ::read(in, buffer.get(), std::min<qint64>(want, 1 << 20));
            if (got > 0 && !writeAll(out, buffer.get(), got))
                return false;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the source shrank under us
        done += got;
        if (progress)
            progress(done, size);
    }
    return true;
}
}

bool CopyOneFile(const QByteArray& src, const QByteArray& dst, bool failIfExists,
                 dev_t onDevice, const CopyProgress& progress)
{
    Fd in;
    in.fd = ::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (in.fd < 0 || fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY
        | (failIfExists ? O_EXCL : O_TRUNC);
    Fd out;
    out.fd = ::open(dst.constData(), flags, st.st_mode & 07777 ? st.st_mode & 0777 : 0644);
    if (out.fd < 0)
        return false;
    // From here on Dst is ours: created now, or truncated now.
    struct stat dstStat;
    bool ok = fstat(out.fd, &dstStat) == 0 && S_ISREG(dstStat.st_mode)
        && (!onDevice || dstStat.st_dev == onDevice);
    if (progress && ok)
        progress(0, st.st_size);
    ok = ok && copyData(in.fd, out.fd, st.st_size, progress);
    if (ok) {
        fchmod(out.fd, st.st_mode & 07777); // may be refused on FAT; not an error
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out.fd, times);
    }
    if (::close(out.release()) != 0)
        ok = false;
    if (!ok)
        ::unlink(dst.constData());
    return ok;
}
