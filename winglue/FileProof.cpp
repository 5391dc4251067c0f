#include "winglue/FileProof.h"
#include "winglue/ContentHash.h"
#include "winglue/LongPath.h"
#include "winglue/OnThreads.h"
#include "winglue/ReadBack.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kPiece = 1 << 20;       // one read
constexpr qint64 kAhead = 16 << 20;      // asked of the device ahead of the hash, read while it hashes
constexpr int kReaders = 4;              // files read at once
constexpr size_t kRunFiles = 64;         // a thread takes runs of files of at most this many
constexpr qint64 kRunBytes = 16 << 20;   // or bytes
constexpr qint64 kPart = 64 << 20;       // a large file is compared with its source in parts of this
constexpr int kComparers = 4;            // runs of parts compared at once, each with its reads in flight
constexpr qint64 kFileWeight = 64 << 10; // what opening a file weighs beside its bytes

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
          m_outcomes(files.size(), ProofOutcome::NotRead), m_toCompare(files.size(), 0)
    {
        while (m_root.size() > 1 && m_root.endsWith('/'))
            m_root.chop(1);
    }

    std::vector<ProofOutcome> run()
    {
        // Each found by its name and of its size, and hashed there and then when it has no
        // source to compare it with; then those with sources, compared; then those whose
        // sources changed since they were copied, hashed.
        for (size_t i = 0; i < m_files.size(); ++i)
            m_toRead.push_back(i);
        readOnThreads(false);
        compareWithSources();
        readOnThreads(true);
        return m_outcomes;
    }

private:
    // Takes the next run of m_toRead, until none is left: each of it compared with its source
    // where it has one and may be, else with its hash. The threads take runs of files that lie
    // apart, so that their opens wait for other blocks of the medium's tables.
    void readOnThreads(bool hashAll)
    {
        std::vector<size_t> runStart{0};
        qint64 bytes = 0;
        for (size_t next = 0; next < m_toRead.size(); ++next) {
            bytes += qint64(m_files[m_toRead[next]].size);
            if (next + 1 - runStart.back() == kRunFiles || bytes >= kRunBytes) {
                runStart.push_back(next + 1);
                bytes = 0;
            }
        }
        if (runStart.back() != m_toRead.size())
            runStart.push_back(m_toRead.size());
        m_next = 0;
        RunOnThreads(runStart.size() - 1, kReaders, [&] {
            const std::unique_ptr<char[]> buffer(new char[size_t(kPiece)]);
            Sha256 hash;
            for (size_t run = m_next++; run + 1 < runStart.size(); run = m_next++)
                for (size_t next = runStart[run]; next < runStart[run + 1] && !m_progress.stop; ++next) {
                    const size_t i = m_toRead[next];
                    m_outcomes[i] = prove(i, hashAll, buffer.get(), hash);
                }
        });
        m_toRead.clear();
    }

    // The file, open for reading with Flags; invalid with errno set.
    FileHandle open(const FileToProve& file, int flags) const
    {
        const qsizetype slash = file.relative.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? m_root : m_root + '/' + file.relative.left(slash);
        const FileHandle dir(OpenFolderBelow(m_root, folder, O_PATH | O_DIRECTORY));
        if (!dir.valid())
            return FileHandle();
        const QByteArray name = file.relative.mid(slash + 1);
        FileHandle in(::openat(dir.fd(), name.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid() && errno == EPERM && (flags & O_NOATIME)) // not its owner
            in.reset(::openat(dir.fd(), name.constData(), (flags & ~O_NOATIME) | O_NOFOLLOW | O_CLOEXEC));
        return in;
    }

    // NotRead, with the file in m_toCompare, when its bytes are left for its source.
    ProofOutcome prove(size_t index, bool hashAll, char* buffer, Sha256& hash)
    {
        const FileToProve& file = m_files[index];
        const FileHandle in = open(file, O_RDONLY | O_NOATIME);
        if (!in.valid())
            return openFailed(errno);
        struct stat st;
        if (fstat(in.fd(), &st) != 0)
            return ProofOutcome::Unreadable;
        if (!S_ISREG(st.st_mode))
            return ProofOutcome::Missing;
        if (quint64(st.st_size) != file.size)
            return ProofOutcome::WrongSize;
        if (file.size == 0 || file.sha256.isEmpty())
            return ProofOutcome::Whole; // no bytes, or no hash to compare: its size is all there is
        if (!hashAll && !file.source.isEmpty()) {
            m_toCompare[index] = 1;
            return ProofOutcome::NotRead;
        }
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

    // The files of m_toCompare, read past the page cache in runs of parts of about the same
    // weight, each run with many reads in flight, and compared with their sources. Those
    // whose sources changed are left in m_toRead.
    void compareWithSources()
    {
        std::vector<SourceComparison> parts;
        std::vector<size_t> fileOf; // of each part
        std::vector<long long> weights;
        for (size_t i = 0; i < m_files.size(); ++i) {
            if (!m_toCompare[i])
                continue;
            const FileToProve& file = m_files[i];
            const qint64 size = qint64(file.size);
            for (qint64 from = 0; from < size; from += kPart) {
                const bool last = from + kPart >= size;
                parts.push_back({file.source, file.sourceRoot, file.sourceStamp, from, last ? -1 : from + kPart});
                fileOf.push_back(i);
                weights.push_back((last ? size - from : kPart) + (from == 0 ? kFileWeight : 0));
            }
        }
        if (parts.empty())
            return;
        const std::vector<size_t> runStart = RunsOfEqualWeight(weights, std::min<size_t>(kComparers, parts.size()));
        std::vector<std::optional<CopyOutcome>> told(parts.size());
        std::atomic<size_t> nextRun{0};
        RunOnThreads(runStart.size() - 1, kComparers, [&] {
            for (size_t run = nextRun++; run + 1 < runStart.size(); run = nextRun++) {
                const size_t first = runStart[run];
                const std::span<const SourceComparison> these(parts.data() + first, runStart[run + 1] - first);
                const CopyOpener openCopy = [&](size_t index, int flags) {
                    return CopyReader(open(m_files[fileOf[first + index]], flags));
                };
                const ComparedCopy compared = [&](size_t index, CopyOutcome outcome, qint64 bytes) {
                    told[first + index] = outcome;
                    if (outcome != CopyOutcome::SourceChanged) // it is hashed instead
                        m_progress.bytes += bytes;
                };
                (void)CompareWithSources(these, openCopy, compared, &m_progress.stop);
            }
        });
        // A file is whole when each of its parts is; else it is as its first that failed.
        for (size_t p = 0; p < parts.size();) {
            const size_t file = fileOf[p];
            std::optional<ProofOutcome> failed;
            bool changed = false;  // its source: it is to be hashed
            bool unknown = false;  // stopped before a part was compared
            for (; p < parts.size() && fileOf[p] == file; ++p) {
                if (!told[p])
                    unknown = true;
                else if (*told[p] == CopyOutcome::SourceChanged)
                    changed = true;
                else if (*told[p] == CopyOutcome::ReadBackWrong)
                    failed = failed.value_or(ProofOutcome::WrongBytes);
                else if (*told[p] != CopyOutcome::Copied)
                    failed = failed.value_or(ProofOutcome::Unreadable);
            }
            if (!failed && changed)
                m_toRead.push_back(file);
            m_outcomes[file] = failed ? *failed : changed || unknown ? ProofOutcome::NotRead : ProofOutcome::Whole;
        }
    }

    QByteArray m_root;
    std::span<const FileToProve> m_files;
    ProofProgress& m_progress;
    std::vector<ProofOutcome> m_outcomes;
    std::vector<char> m_toCompare; // set by one thread each, read once they all ended
    std::vector<size_t> m_toRead;  // of m_files
    std::atomic<size_t> m_next{0}; // the next run of m_toRead
};
} // namespace

std::vector<ProofOutcome> ProveFiles(const QByteArray& mountPoint, std::span<const FileToProve> files,
                                     ProofProgress& progress)
{
    return Prover(mountPoint, files, progress).run();
}
