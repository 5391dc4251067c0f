#include "winglue/FileCopy.h"
#include "winglue/AllBytes.h"
#include "winglue/BackgroundHash.h"
#include "winglue/ContentHash.h"
#include "winglue/DirectWriter.h"
#include "winglue/Logging.h"
#include "winglue/MediumErrors.h"
#include "winglue/SourceFiles.h"
#include "winglue/SourceReadAhead.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20;        // progress and the message loop between chunks
constexpr qint64 kWriteWindow = 8 << 20;  // write-back may run this far behind the copy
constexpr qint64 kDirectFrom = 32 << 20;  // files this large are written past the page cache
constexpr qint64 kDirectChunk = 4 << 20;  // one direct write
constexpr int kDirectDepth = 2;           // direct writes under way at once

QByteArray fileName(const QByteArray& relative)
{
    return relative.mid(relative.lastIndexOf('/') + 1);
}

// A temporary left where it could not be removed is told, never an error of the copy; it
// goes with its work folder. One gone already (with its work folder) is not told.
void removeNamed(int folder, const QByteArray& name)
{
    if (unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT)
        qCWarning(lcBrindlemar).noquote() << "the temporary" << QString::fromUtf8(name)
                                          << "could not be removed:" << qt_error_string(errno);
}

CopyOutcome writeFailure(int error)
{
    return OutcomeOfError(MediumStep::Write, error);
}

// Writes Size bytes of In to Out past the page cache, hashing them as they pass: the whole
// blocks with direct writes, the tail of under a block through the page cache. None when the
// file system refuses direct writes before anything was written.
std::optional<CopyOutcome> copyDirect(int in, int out, qint64 size, const CopyProgress& progress,
                                      DirectWriter& writer, Sha256& hash, int* error)
{
    const int flags = fcntl(out, F_GETFL);
    if (flags < 0 || fcntl(out, F_SETFL, flags | O_DIRECT) != 0)
        return std::nullopt;
    const auto buffered = [&] { (void)fcntl(out, F_SETFL, flags); };
    const qint64 blocks = size - size % kDirectBlock;
    if (!writer.start(out)) {
        buffered();
        return std::nullopt; // no memory for its buffers
    }
    for (qint64 done = 0; done < blocks;) {
        char* buffer = writer.buffer();
        if (!buffer)
            break;
        const qint64 want = std::min(kDirectChunk, blocks - done);
        if (!ReadAll(in, buffer, want)) {
            *error = errno;
            (void)writer.finish();
            buffered();
            return CopyOutcome::SourceUnreadable;
        }
        hash.add(buffer, want);
        writer.write(buffer, want, done);
        done += want;
        if (progress)
            progress(done, size);
    }
    const int failed = writer.finish();
    if (failed == EINVAL && writer.written() == 0) {
        buffered();
        return std::nullopt; // refused: nothing is on the medium
    }
    buffered();
    if (failed) {
        *error = failed;
        return writeFailure(failed);
    }
    const qint64 tail = size - blocks;
    if (tail > 0) {
        std::unique_ptr<char[]> buffer(new char[tail]);
        if (!ReadAll(in, buffer.get(), tail)) {
            *error = errno;
            return CopyOutcome::SourceUnreadable;
        }
        hash.add(buffer.get(), tail);
        if (!WriteAll(out, buffer.get(), tail, blocks)) {
            *error = errno;
            return writeFailure(*error);
        }
    }
    if (progress)
        progress(size, size);
    return CopyOutcome::Copied;
}

// Whether the source In fails to read at At, where a kernel copy failed: then the failure is
// the source's (a failing disk, a card reader), not the medium's. Sets Error when it is.
bool sourceFails(int in, qint64 at, int* error)
{
    char probe[kDirectBlock];
    for (;;) {
        if (::pread(in, probe, sizeof probe, at) >= 0)
            return false;
        if (errno != EINTR)
            break;
    }
    *error = errno;
    return true;
}

// Copies Size bytes from In to Out through the page cache: kernel copy first, plain
// read/write where a method is refused (remembered in Methods). Write-back of a large file is
// started chunk by chunk and waited for a window behind, so the medium keeps pace with the
// copy and its flush is short. A source that ends early (it shrank under us) or fails to read
// counts as unreadable.
CopyOutcome copyBuffered(int in, int out, qint64 size, const CopyProgress& progress,
                         CopyMethods& methods, int* error)
{
    qint64 done = 0;
    qint64 waited = 0;
    std::unique_ptr<char[]> buffer;
    while (done < size) {
        const qint64 want = std::min(kChunk, size - done);
        qint64 got = -1;
        if (methods.copyFileRange) {
            got = copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS
                            || errno == EOPNOTSUPP || errno == EBADF)) {
                methods.copyFileRange = false;
                continue;
            }
        } else if (methods.sendfile) {
            got = sendfile(out, in, nullptr, want);
            if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
                methods.sendfile = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[kChunk]);
            got = ::read(in, buffer.get(), want);
            if (got < 0 && errno != EINTR) {
                *error = errno;
                return CopyOutcome::SourceUnreadable;
            }
            if (got > 0 && !WriteAll(out, buffer.get(), got)) {
                *error = errno;
                return writeFailure(*error);
            }
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            return CopyOutcome::SourceUnreadable;
        if (got < 0) {
            *error = errno;
            if (sourceFails(in, done, error))
                return CopyOutcome::SourceUnreadable;
            return writeFailure(*error);
        }
        if (size > kChunk) {
            sync_file_range(out, done, got, SYNC_FILE_RANGE_WRITE);
            if (done + got - kWriteWindow > waited) {
                const qint64 upTo = done + got - kWriteWindow;
                if (sync_file_range(out, waited, upTo - waited,
                                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                        | SYNC_FILE_RANGE_WAIT_AFTER)
                        != 0
                    && writeFailure(errno) == CopyOutcome::MediumFailed) { // the medium failed; else a later look tells
                    *error = errno;
                    return CopyOutcome::MediumFailed;
                }
                waited = upTo;
            }
        }
        done += got;
        if (progress)
            progress(done, size);
    }
    return CopyOutcome::Copied;
}

// The data of In (Size bytes) into Out: a large file past the page cache where the file
// system takes direct writes, room for it asked for first. Digest: the hash of what was
// written past the page cache; what was written through it is hashed from there.
CopyOutcome copyData(int in, int out, qint64 size, const CopyProgress& progress, CopyMethods& methods,
                     std::optional<QByteArray>* digest, int* error)
{
    if (size >= kDirectFrom) {
        if (fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && IsFull(errno)) {
            *error = errno;
            return CopyOutcome::MediumFull; // known before a byte is written
        }
        if (methods.directWrites) {
            if (!methods.writer)
                methods.writer = std::make_shared<DirectWriter>(kDirectChunk, kDirectDepth);
            Sha256 hash;
            if (const std::optional<CopyOutcome> direct = copyDirect(in, out, size, progress, *methods.writer, hash, error)) {
                *digest = hash.digest();
                return *direct;
            }
            methods.directWrites = false;
            if (lseek(in, 0, SEEK_SET) != 0 || lseek(out, 0, SEEK_SET) != 0) {
                *error = errno;
                return CopyOutcome::SourceUnreadable;
            }
        }
    }
    return copyBuffered(in, out, size, progress, methods, error);
}

// The process's umask, read without changing it.
mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        return static_cast<mode_t>(07777); // unknown: always set the bits
    }();
    return mask;
}

// The folder of this process's handles in /proc, through which an unnamed file's handle is
// opened anew or linked without privileges; -1 where there is none.
int handleFolder()
{
    static const FileHandle folder(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.fd();
}

// The name of handle Fd in the handle folder.
struct HandleName {
    explicit HandleName(int fd) { *std::to_chars(text, text + sizeof text - 1, fd).ptr = 0; }
    char text[16];
};

// Gives the unnamed file of Fd the name Name in Folder; 0, or -1 with errno set.
int linkUnnamed(int fd, int folder, const QByteArray& name)
{
    if (linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    // A kernel that links through a handle only for those who may read through handles.
    return linkat(handleFolder(), HandleName(fd).text, folder, name.constData(), AT_SYMLINK_FOLLOW);
}

// A handle of its own that reads the temporary, for hashing what was written: the page cache
// holds it.
FileHandle reopenForReading(const TemporaryFile& file)
{
    if (file.unnamed())
        return FileHandle(openat(handleFolder(), HandleName(file.file.fd()).text, O_RDONLY | O_CLOEXEC));
    return FileHandle(openat(file.workFolder->fd(), file.workName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

// Creates Dst's temporary: an unnamed file in its folder where the medium makes them, else a
// file in the run's work folder. The open handle, or none with Outcome set.
FileHandle createTemporary(const MediumPath& dst, const MediumFolders::Folder& folder, mode_t mode,
                           MediumFolders& folders, TemporaryFile& temporary, CopyResult* result)
{
    if (folders.makesUnnamedFiles(dst)) {
        FileHandle out(openat(folder->handle.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (out.valid())
            return out;
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            folders.refusesUnnamedFiles(dst);
        else {
            result->error = errno;
            result->outcome = OutcomeOfError(MediumStep::Make, result->error, folder->handle.fd());
            return {};
        }
    }
    const std::shared_ptr<FileHandle> work = folders.workFolder(dst, &result->outcome, &result->error);
    if (!work)
        return {};
    const QByteArray name = folders.nextTemporaryName();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    FileHandle out(openat(work->fd(), name.constData(), flags, mode));
    if (!out.valid()) {
        result->error = errno;
        result->outcome = OutcomeOfError(MediumStep::Make, result->error, work->fd());
        return {};
    }
    temporary.workFolder = work;
    temporary.workName = name;
    return out;
}
}

TemporaryFile::~TemporaryFile()
{
    // What is taken from it holds it open: it goes when that ends.
    if (hashing.valid())
        hashing.wait();
    // An unnamed one goes with its handle.
    if (!unnamed())
        removeNamed(workFolder->fd(), workName);
}

Temporary TemporaryFile::Made(std::unique_ptr<TemporaryFile> file)
{
    Temporary temporary;
    temporary.m_file = std::move(file);
    temporary.m_state = Temporary::State::Made;
    return temporary;
}

void TemporaryFile::Written(Temporary& temporary)
{
    temporary.m_state = Temporary::State::Written;
}

void TemporaryFile::PartReadBack(Temporary& temporary, qint64 bytes)
{
    TemporaryFile& file = *temporary.m_file;
    // The thread of its last part moves it on; it is not looked at before every part ended.
    if (file.compared.fetch_add(bytes) + bytes == file.size)
        temporary.m_state = Temporary::State::ReadBack;
}

void TemporaryFile::LetCachedPagesGo(const Temporary& temporary)
{
    const TemporaryFile& file = *temporary.m_file;
    if (file.unnamed()) {
        (void)posix_fadvise(file.file.fd(), 0, 0, POSIX_FADV_DONTNEED);
        return;
    }
    if (const FileHandle reader = reopenForReading(file); reader.valid())
        (void)posix_fadvise(reader.fd(), 0, 0, POSIX_FADV_DONTNEED);
}

void TemporaryFile::Named(Temporary& temporary)
{
    temporary.m_file->workName.clear(); // that name is the destination's now
    temporary.m_file.reset();
    temporary.m_state = Temporary::State::Named;
}

void TemporaryFile::Dropped(Temporary& temporary)
{
    temporary.m_file.reset();
    temporary.m_state = Temporary::State::Dropped;
}

Temporary::Temporary() = default;

Temporary::Temporary(Temporary&& other) noexcept
    : m_state(std::exchange(other.m_state, State::Dropped)), m_file(std::move(other.m_file))
{
}

Temporary& Temporary::operator=(Temporary&& other) noexcept
{
    if (this != &other) {
        m_file = std::move(other.m_file); // what this one held is dropped
        m_state = std::exchange(other.m_state, State::Dropped);
    }
    return *this;
}

Temporary::~Temporary() = default;

CopyResult CopyToTemporary(const QByteArray& src, const MediumPath& dst, const CopyRequest& request,
                           MediumFolders& folders, CopyMethods& methods)
{
    CopyResult result;
    // A small source the reading thread has read already; the next ones read while this is written.
    std::optional<SourceReadAhead::Source> read;
    if (methods.readAhead)
        read = methods.readAhead->take(src, request.sourceRoot);
    if (!request.next.empty()) {
        if (!methods.readAhead)
            methods.readAhead = std::make_shared<SourceReadAhead>();
        methods.readAhead->ask(request.next, request.sourceRoot);
    }
    FileHandle in;
    struct stat st;
    if (read) {
        st = read->st;
    } else {
        if (!methods.sources)
            methods.sources = std::make_shared<SourceFiles>();
        bool folderUnreadable = false;
        in.reset(methods.sources->open(src, request.sourceRoot, &folderUnreadable));
        if (!in.valid() || fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
            result.error = in.valid() ? EINVAL : errno;
            result.outcome = folderUnreadable ? CopyOutcome::SourceFolderUnreadable : CopyOutcome::SourceUnreadable;
            return result;
        }
    }
    result.copied = FindData{0, static_cast<quint64>(st.st_size), static_cast<qint64>(st.st_mtim.tv_sec)};
    result.sourceStamp = SourceStamp(st);
    if (request.maxFileSize >= 0 && st.st_size > request.maxFileSize) {
        result.error = EFBIG;
        result.outcome = CopyOutcome::TooLarge; // before a byte is written
        return result;
    }

    const MediumFolders::Folder folder = folders.open(dst, true, &result.outcome, &result.error);
    if (!folder)
        return result;
    const int dir = folder->handle.fd();

    // What is there already under the file's own name: a look at the folder's names where
    // the medium tells case apart, else at the medium itself.
    const QByteArray name = fileName(dst.relative);
    struct stat there;
    const bool known = folders.tellsCaseApart(dst) && !folders.holds(folder, name);
    if (!known && fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        const FileIdentity identity{there.st_dev, there.st_ino};
        if (request.failIfExists || S_ISDIR(there.st_mode)
            || (request.isProtected && request.isProtected(identity, dst.relative))) {
            result.outcome = CopyOutcome::Exists;
            return result;
        }
    } else if (!known && errno != ENOENT) {
        result.error = errno;
        result.outcome = OutcomeOfError(MediumStep::LookUp, result.error);
        return result;
    }

    // The temporary, with the source's permission bits where the umask leaves them (FAT
    // keeps none), and readable by its owner until the handle that reads it back is open.
    const mode_t mode = st.st_mode & 07777;
    auto made = std::make_unique<TemporaryFile>();
    FileHandle out = createTemporary(dst, folder, (mode & 0777) | S_IRUSR, folders, *made, &result);
    if (!out.valid())
        return result;
    made->folder = folder;
    Temporary temporary = TemporaryFile::Made(std::move(made));
    TemporaryFile& file = *TemporaryFile::Of(temporary);
    const auto drop = [&] {
        out.reset();
        TemporaryFile::Dropped(temporary);
    };
    // Its identity, where one file may have two names on the medium (a FAT short alias, a
    // hard link).
    struct stat written;
    if (fstat(out.fd(), &written) != 0) {
        result.error = errno;
        result.outcome = CopyOutcome::CreateFailed;
        drop();
        return result;
    }
    result.identity = {written.st_dev, written.st_ino};

    CopyOutcome outcome = CopyOutcome::Copied;
    std::optional<QByteArray> digest;
    if (!read) {
        outcome = copyData(in.fd(), out.fd(), st.st_size, request.progress, methods, &digest, &result.error);
    } else {
        digest = Sha256Of(read->bytes);
        if (!WriteAll(out.fd(), read->bytes.constData(), read->bytes.size())) {
            result.error = errno;
            outcome = writeFailure(result.error);
        } else if (request.progress) {
            request.progress(read->bytes.size(), read->bytes.size());
        }
    }
    // The temporary is closed soon: its close may tell the medium's last words (such as a full
    // FAT). An unnamed one lives on through a handle that reads, which writes nothing.
    FileHandle kept;
    if (outcome == CopyOutcome::Copied && file.unnamed()) {
        kept.reset(openat(handleFolder(), HandleName(out.fd()).text, O_RDONLY | O_CLOEXEC));
        if (!kept.valid()) {
            result.error = errno;
            outcome = CopyOutcome::CreateFailed;
        }
    }
    if (outcome == CopyOutcome::Copied) {
        // Refused on FAT, which keeps neither: no error of the copy.
        if ((mode & (07000 | CurrentUmask()) || !(mode & S_IRUSR)) && fchmod(out.fd(), mode) != 0)
            qCWarning(lcBrindlemar).noquote() << "permission bits of" << QString::fromUtf8(dst.relative)
                                              << "not kept:" << qt_error_string(errno);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(out.fd(), times) != 0)
            qCWarning(lcBrindlemar).noquote() << "modification time of" << QString::fromUtf8(dst.relative)
                                              << "not kept:" << qt_error_string(errno);
    }
    if (out.reset() != 0 && outcome == CopyOutcome::Copied) {
        result.error = errno;
        outcome = writeFailure(result.error);
    }
    struct stat after;
    if (outcome == CopyOutcome::Copied && !read && (fstat(in.fd(), &after) != 0 || !SameContent(st, after)))
        outcome = CopyOutcome::SourceChanged;
    if (outcome == CopyOutcome::Copied) {
        file.file = std::move(kept); // an unnamed one's; none for a named one
        file.size = st.st_size;
        if (digest) {
            result.sha256 = *digest;
        } else if (FileHandle reader = reopenForReading(file); reader.valid()) {
            file.hashing = HashInBackground(std::move(reader), st.st_size).share();
            result.hashing = file.hashing;
        } else {
            result.error = errno;
            outcome = writeFailure(result.error);
        }
    }
    if (outcome == CopyOutcome::Copied)
        TemporaryFile::Written(temporary);
    else
        drop();
    result.temporary = std::move(temporary);
    result.outcome = outcome;
    return result;
}

CopyOutcome CommitTemporary(const MediumPath& dst, Temporary& temporary, bool replace, MediumFolders& folders)
{
    TemporaryFile& file = *TemporaryFile::Of(temporary);
    CopyOutcome outcome = CopyOutcome::Copied;
    int error = 0;
    MediumFolders::Folder folder = folders.stillOpen(file.folder);
    if (!folder)
        folder = folders.open(dst, false, &outcome, &error);
    if (!folder) {
        TemporaryFile::Dropped(temporary);
        return outcome;
    }
    const QByteArray name = fileName(dst.relative);
    const int dir = folder->handle.fd();
    int done = -1;
    if (file.unnamed() && !replace) {
        done = linkUnnamed(file.file.fd(), dir, name);
    } else {
        // Into the work folder first, for an unnamed file that is to replace another: the
        // rename then replaces it at once.
        std::shared_ptr<FileHandle> workFolder = file.workFolder;
        QByteArray workName = file.workName;
        if (file.unnamed()) {
            workFolder = folders.workFolder(dst, &outcome, &error);
            if (!workFolder) {
                TemporaryFile::Dropped(temporary);
                return outcome;
            }
            workName = folders.nextTemporaryName();
            if (linkUnnamed(file.file.fd(), workFolder->fd(), workName) != 0) {
                error = errno;
                TemporaryFile::Dropped(temporary);
                return writeFailure(error);
            }
        }
        const int work = workFolder->fd();
        const char* from = workName.constData();
        done = replace ? renameat(work, from, dir, name.constData())
                       : renameat2(work, from, dir, name.constData(), RENAME_NOREPLACE);
        if (done != 0 && !replace && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            // A file system without the exclusive rename (FUSE, some FAT drivers): the name is
            // tested first; only this program writes the medium's folders during a run.
            struct stat there;
            if (fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                errno = EEXIST;
            else
                done = renameat(work, from, dir, name.constData());
        }
        if (done != 0) {
            error = errno;
            removeNamed(work, workName);
            file.workName.clear(); // removed
            errno = error;
        }
    }
    if (done == 0) {
        folders.learn(folder, name);
        TemporaryFile::Named(temporary);
        return CopyOutcome::Copied;
    }
    error = errno;
    TemporaryFile::Dropped(temporary);
    outcome = OutcomeOfError(MediumStep::Name, error, dir);
    if (outcome == CopyOutcome::Exists)
        folders.learn(folder, name); // a name the run did not know of, there now
    return outcome;
}

CopyReader::CopyReader(const Temporary& temporary, int flags)
{
    const TemporaryFile& file = *TemporaryFile::Of(temporary);
    if (!file.unnamed()) {
        const int dir = file.workFolder->fd();
        m_opened.reset(openat(dir, file.workName.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!m_opened.valid() && errno == EPERM && (flags & O_NOATIME)) // not its owner
            m_opened.reset(openat(dir, file.workName.constData(), (flags & ~O_NOATIME) | O_NOFOLLOW | O_CLOEXEC));
        m_fd = m_opened.fd();
        return;
    }
    // An unnamed one's handle reads already, and its open file's status flags are only ever
    // these.
    const int fd = file.file.fd();
    if (fcntl(fd, F_SETFL, flags & (O_DIRECT | O_NOATIME)) == 0
        || (errno == EPERM && fcntl(fd, F_SETFL, flags & O_DIRECT) == 0))
        m_fd = fd;
}
