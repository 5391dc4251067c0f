#include "winglue/FileProof.h"
#include "winglue/ContentHash.h"
#include "winglue/LongPath.h"
#include "winglue/OnThreads.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kPiece = 1 << 20;  // one read
constexpr qint64 kAhead = 16 << 20; // asked of the device ahead of the hash, read while it hashes
constexpr int kReaders = 4;        // files read at once

ProofOutcome openFailed(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EXDEV:
        return ProofOutcome::Missing;
    default:
        return ProofOutcome::Unreadable;
    }
}

class Prover {
public:
    Prover(const QByteArray& mountPoint, std::span<const FileToProve> files, ProofProgress& progress)
        : m_root(mountPoint), m_files(files), m_progress(progress),
          m_outcomes(files.size(), ProofOutcome::NotRead)
    {
        while (m_root.size() > 1 && m_root.endsWith('/'))
            m_root.chop(1);
    }

    std::vector<ProofOutcome> run()
    {
        RunOnThreads(m_files.size(), kReaders, [this] { readFiles(); });
        return m_outcomes;
    }

private:
    // Takes the next file not yet read, until none is left.
    void readFiles()
    {
        const std::unique_ptr<char[]> buffer(new char[size_t(kPiece)]);
        Sha256 hash;
        for (size_t i = m_next++; i < m_files.size() && !m_progress.stop; i = m_next++)
            m_outcomes[i] = prove(m_files[i], buffer.get(), hash);
    }

    ProofOutcome prove(const FileToProve& file, char* buffer, Sha256& hash)
    {
        const qsizetype slash = file.relative.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? m_root : m_root + '/' + file.relative.left(slash);
        const FileHandle dir(OpenFolderBelow(m_root, folder, O_PATH | O_DIRECTORY));
        if (!dir.valid())
            return openFailed(errno);
        const FileHandle in(::openat(dir.fd(), file.relative.mid(slash + 1).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC));
        if (!in.valid())
            return openFailed(errno);
        struct stat st;
        if (fstat(in.fd(), &st) != 0)
            return ProofOutcome::Unreadable;
        if (!S_ISREG(st.st_mode))
            return ProofOutcome::Missing;
        if (quint64(st.st_size) != file.size)
            return ProofOutcome::WrongSize;
        if (file.sha256.isEmpty())
            return ProofOutcome::Whole; // no hash to compare: its size is all there is
        // What is cached of it is dropped, so that it is read from the device; what this
        // read brings in is dropped after it.
        (void)posix_fadvise(in.fd(), 0, 0, POSIX_FADV_DONTNEED);
        (void)posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        (void)posix_fadvise(in.fd(), 0, kAhead, POSIX_FADV_WILLNEED);
        const ProofOutcome outcome = readAndHash(in.fd(), file, buffer, hash);
        (void)posix_fadvise(in.fd(), 0, 0, POSIX_FADV_DONTNEED);
        return outcome;
    }

    ProofOutcome readAndHash(int fd, const FileToProve& file, char* buffer, Sha256& hash)
    {
        qint64 done = 0;
        while (true) {
            if (m_progress.stop) {
                (void)hash.digest();
                return ProofOutcome::NotRead;
            }
            const ssize_t got = ::read(fd, buffer, size_t(kPiece));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                (void)hash.digest();
                return ProofOutcome::Unreadable;
            }
            if (got == 0)
                break;
            // The device reads on while this piece is hashed; what was hashed is let go.
            (void)posix_fadvise(fd, done + kAhead, got, POSIX_FADV_WILLNEED);
            hash.add(buffer, got);
            (void)posix_fadvise(fd, done, got, POSIX_FADV_DONTNEED);
            done += got;
            m_progress.bytes += got;
        }
        const QByteArray digest = hash.digest();
        if (quint64(done) != file.size)
            return ProofOutcome::WrongSize;
        return digest == file.sha256 ? ProofOutcome::Whole : ProofOutcome::WrongBytes;
    }

    QByteArray m_root;
    std::span<const FileToProve> m_files;
    ProofProgress& m_progress;
    std::vector<ProofOutcome> m_outcomes;
    std::atomic<size_t> m_next{0};
};
} // namespace

std::vector<ProofOutcome> ProveFiles(const QByteArray& mountPoint, std::span<const FileToProve> files,
                                     ProofProgress& progress)
{
    return Prover(mountPoint, files, progress).run();
}
