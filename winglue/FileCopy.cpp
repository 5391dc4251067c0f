#include "winglue/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20; // progress and the message loop between chunks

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
// A source that ends early (it shrank under us) counts as unreadable.
CopyOutcome copyData(int in, int out, qint64 size, const CopyProgress& progress)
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
                return CopyOutcome::Failed;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            return CopyOutcome::SourceUnreadable;
        if (got < 0)
            return CopyOutcome::Failed;
        done += got;
        if (progress)
            progress(done, size);
    }
    return CopyOutcome::Copied;
}
}

CopyResult CopyOneFile(const QByteArray& src, const QByteArray& dst, const CopyRequest& request)
{
    CopyResult result;
    Fd in;
    in.fd = ::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (in.fd < 0 || fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.outcome = CopyOutcome::SourceUnreadable;
        return result;
    }
    result.copied = FindData{0, static_cast<quint64>(st.st_size), static_cast<qint64>(st.st_mtim.tv_sec)};

    // Never through a link on the medium, and nothing truncated before it is known to be a
    // regular file on the medium that may be overwritten.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    Fd out;
    bool made = true;
    if (!request.failIfExists) {
        out.fd = ::open(dst.constData(), flags);
        made = out.fd < 0 && errno == ENOENT;
    }
    if (made)
        out.fd = ::open(dst.constData(), flags | O_CREAT | O_EXCL, 0600); // bits set when complete
    if (out.fd < 0) {
        const bool refused = errno == EINVAL || errno == ENAMETOOLONG || errno == EILSEQ;
        result.outcome = refused ? CopyOutcome::NameRefused : CopyOutcome::Failed;
        return result;
    }
    struct stat dstStat;
    const bool usable = fstat(out.fd, &dstStat) == 0 && S_ISREG(dstStat.st_mode)
        && (!request.onDevice || dstStat.st_dev == request.onDevice)
        && (made || !request.mayOverwrite || request.mayOverwrite(dstStat.st_dev));
    if (!usable) {
        if (made)
            ::unlink(dst.constData()); // made just now, in the wrong place
        return result;
    }

    // From here on Dst is ours: made now, or truncated now.
    CopyOutcome outcome = made || ftruncate(out.fd, 0) == 0 ? CopyOutcome::Copied : CopyOutcome::Failed;
    if (outcome == CopyOutcome::Copied)
        outcome = copyData(in.fd, out.fd, st.st_size, request.progress);
    if (outcome == CopyOutcome::Copied) {
        fchmod(out.fd, st.st_mode & 07777); // may be refused on FAT; not an error
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out.fd, times);
        if (fsync(out.fd) != 0)
            outcome = CopyOutcome::Failed; // the medium refused what it had accepted
    }
    if (::close(out.release()) != 0 && outcome == CopyOutcome::Copied)
        outcome = CopyOutcome::Failed; // the medium's last words, such as a full FAT
    if (outcome != CopyOutcome::Copied)
        ::unlink(dst.constData());

    struct stat after;
    result.sourceChanged = fstat(in.fd, &after) != 0 || after.st_size != st.st_size
        || after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec;
    result.outcome = outcome;
    return result;
}
