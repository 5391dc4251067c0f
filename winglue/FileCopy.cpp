#include "winglue/FileCopy.h"
#include "winglue/Logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20;       // progress and the message loop between chunks
constexpr qint64 kWriteWindow = 8 << 20; // write-back may run this far behind the copy
const QByteArray kTemporarySuffix = ".brindlemar-part";
constexpr qsizetype kNameMax = 255;

bool nameRefusal(int error)
{
    return error == EINVAL || error == ENAMETOOLONG || error == EILSEQ;
}

QByteArray fileName(const QByteArray& relative)
{
    return relative.mid(relative.lastIndexOf('/') + 1);
}

// A temporary left where it could not be removed is only a hidden file: a later run that
// writes the folder removes it as a leftover. It is told, never an error of the copy.
void warnLeftBehind(const QByteArray& name, int error)
{
    qCWarning(lcBrindlemar).noquote() << "the temporary" << QString::fromUtf8(name)
                                      << "could not be removed:" << qt_error_string(error);
}

void removeTemporary(int folder, const QByteArray& name)
{
    if (unlinkat(folder, name.constData(), 0) != 0)
        warnLeftBehind(name, errno);
}

CopyOutcome createFailure(int folder, int error);

// The folder of Dst, opened from the medium's root one folder at a time, never through a
// link and never onto another file system; missing folders are made when Create is set.
// Sets Outcome when it fails.
FolderCache::Folder openFolder(const MediumPath& dst, FolderCache* cache, bool create, CopyOutcome* outcome, int* error)
{
    struct stat st;
    const qsizetype end = dst.relative.lastIndexOf('/');
    const QByteArray folder = dst.relative.left(std::max<qsizetype>(end, 0));
    if (cache && dst.device)
        if (FolderCache::Folder known = cache->find(dst.root + '/' + folder, dst.device))
            return known;
    FileHandle dir(::open(dst.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || fstat(dir.fd(), &st) != 0 || (dst.device && st.st_dev != dst.device)) {
        *error = dir.valid() ? EXDEV : errno;
        *outcome = CopyOutcome::NoMedium;
        return {};
    }
    for (const QByteArray& part : folder.split('/')) {
        if (part.isEmpty())
            continue;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        FileHandle next(openat(dir.fd(), part.constData(), flags));
        if (!next.valid() && errno == ENOENT && create) {
            if (mkdirat(dir.fd(), part.constData(), 0777) != 0 && errno != EEXIST) {
                *error = errno;
                *outcome = createFailure(dir.fd(), *error);
                return {};
            }
            next.reset(openat(dir.fd(), part.constData(), flags));
        }
        if (!next.valid() || fstat(next.fd(), &st) != 0 || (dst.device && st.st_dev != dst.device)) {
            *error = next.valid() ? EXDEV : errno;
            // A link or a file where a folder belongs: that path is not ours to write.
            *outcome = (*error == ELOOP || *error == ENOTDIR || nameRefusal(*error))
                ? CopyOutcome::NameRefused
                : CopyOutcome::CreateFailed;
            return {};
        }
        dir = std::move(next);
    }
    FolderCache::Folder opened = std::make_shared<const FileHandle>(std::move(dir));
    if (cache && dst.device)
        cache->keep(opened);
    return opened;
}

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

CopyOutcome writeFailure(int error)
{
    return error == EFBIG ? CopyOutcome::TooLarge
        : error == EROFS  ? CopyOutcome::ReadOnly
                          : CopyOutcome::WriteFailed;
}

// Copies Size bytes from In to Out: kernel copy first, plain read/write where a method is
// refused (remembered in Methods). Write-back of a large file is started chunk by chunk and
// waited for a window behind, so the medium keeps pace with the copy and its flush is short.
// A source that ends early (it shrank under us) counts as unreadable.
CopyOutcome copyData(int in, int out, qint64 size, const CopyProgress& progress,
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
            if (got > 0 && !writeAll(out, buffer.get(), got)) {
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
                    && errno == EIO) {
                    *error = errno;
                    return CopyOutcome::WriteFailed;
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

bool sameContent(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
        && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void removeLeftovers(int folder)
{
    const int entries = dup(folder);
    DIR* dir = entries >= 0 ? fdopendir(entries) : nullptr;
    if (!dir) {
        qCWarning(lcBrindlemar) << "leftover temporaries not looked for:" << qt_error_string(errno);
        if (entries >= 0)
            ::close(entries);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat st;
        if (IsTemporaryName(entry->d_name)
            && fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            removeTemporary(folder, entry->d_name);
    }
    closedir(dir);
}

// The source file for reading, its folders opened from Root on (none through a link); a
// link that is the file itself counts as the file, as the file search takes it. Sets
// FolderUnreadable when its folder cannot be opened so.
int openSource(const QByteArray& src, const QByteArray& root, bool* folderUnreadable)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (root.isEmpty())
        return OpenLongPath(src, flags);
    const qsizetype slash = src.lastIndexOf('/');
    const FileHandle folder(OpenFolderBelow(root, src.left(slash + 1), O_PATH));
    if (!folder.valid()) {
        *folderUnreadable = true;
        return -1;
    }
    return openat(folder.fd(), src.constData() + slash + 1, flags);
}

// Why a file or folder could not be made in Folder. A medium that answers EPERM for every
// refused name and for a full directory alike (fusefat) is asked once more with a plain name.
CopyOutcome createFailure(int folder, int error)
{
    if (nameRefusal(error))
        return CopyOutcome::NameRefused;
    if (error == EROFS)
        return CopyOutcome::ReadOnly;
    if (error == EPERM || error == EACCES) {
        const QByteArray probe = TemporaryName("brindlemar-probe");
        const int fd = openat(folder, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            removeTemporary(folder, probe);
            return CopyOutcome::NameRefused;
        }
    }
    return CopyOutcome::CreateFailed;
}
}

FolderCache::Folder FolderCache::find(const QByteArray& path, dev_t device)
{
    struct stat st;
    if (stat(path.constData(), &st) != 0 || st.st_dev != device)
        return {};
    std::lock_guard lock(m_mutex);
    for (const Entry& e : m_entries)
        if (e.device == device && e.inode == st.st_ino)
            return e.handle;
    return {};
}

void FolderCache::keep(const Folder& handle)
{
    struct stat st;
    if (fstat(handle->fd(), &st) != 0)
        return;
    std::lock_guard lock(m_mutex);
    if (m_entries.size() == kSize)
        m_entries.pop_front();
    m_entries.push_back({st.st_dev, st.st_ino, handle});
}

void FolderCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

QByteArray TemporaryName(const QByteArray& name)
{
    const qsizetype room = kNameMax - 1 - kTemporarySuffix.size();
    if (name.size() <= room)
        return '.' + name + kTemporarySuffix;
    // Shortened at a character boundary, with a hash of the whole name so that two long
    // names never share a temporary.
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8);
    qsizetype keep = room - 1 - hash.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.left(keep) + '~' + hash + kTemporarySuffix;
}

bool IsTemporaryName(const QByteArray& name)
{
    return name.startsWith('.') && name.endsWith(kTemporarySuffix)
        && name.size() > kTemporarySuffix.size() + 1;
}

CopyResult CopyToTemporary(const QByteArray& src, const MediumPath& dst, const CopyRequest& request)
{
    CopyResult result;
    bool folderUnreadable = false;
    FileHandle in(openSource(src, request.sourceRoot, &folderUnreadable));
    struct stat st;
    if (!in.valid() || fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = in.valid() ? EINVAL : errno;
        result.outcome = folderUnreadable ? CopyOutcome::SourceFolderUnreadable : CopyOutcome::SourceUnreadable;
        return result;
    }
    result.copied = FindData{0, static_cast<quint64>(st.st_size), static_cast<qint64>(st.st_mtim.tv_sec)};

    const FolderCache::Folder folder = openFolder(dst, request.folders, true, &result.outcome, &result.error);
    if (!folder)
        return result;
    const int dir = folder->fd();
    if (request.removeLeftovers)
        removeLeftovers(dir);

    // What is there already under the file's own name.
    const QByteArray name = fileName(dst.relative);
    struct stat there;
    if (fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        const FileIdentity identity{there.st_dev, there.st_ino};
        if (request.failIfExists || S_ISDIR(there.st_mode)
            || (request.isProtected && request.isProtected(identity, dst.relative))) {
            result.outcome = CopyOutcome::Exists;
            return result;
        }
    } else if (errno != ENOENT) {
        result.error = errno;
        result.outcome = nameRefusal(errno) ? CopyOutcome::NameRefused : CopyOutcome::CreateFailed;
        return result;
    }

    // The temporary, with the source's permission bits where the umask leaves them (FAT
    // keeps none); a stale one of the same name is ours from an earlier attempt.
    const QByteArray temporary = TemporaryName(name);
    const mode_t mode = st.st_mode & 07777;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    FileHandle out(openat(dir, temporary.constData(), flags, mode & 0777));
    if (!out.valid() && errno == EEXIST && unlinkat(dir, temporary.constData(), 0) == 0)
        out.reset(openat(dir, temporary.constData(), flags, mode & 0777));
    if (!out.valid()) {
        result.error = errno;
        result.outcome = createFailure(dir, result.error);
        return result;
    }
    struct stat made;
    if (fstat(out.fd(), &made) != 0) {
        result.error = errno;
        result.outcome = CopyOutcome::CreateFailed;
        out.reset();
        removeTemporary(dir, temporary);
        return result;
    }
    result.identity = {made.st_dev, made.st_ino};

    CopyMethods fallback;
    CopyMethods& methods = request.methods ? *request.methods : fallback;
    CopyOutcome outcome = copyData(in.fd(), out.fd(), st.st_size, request.progress, methods, &result.error);
    if (outcome == CopyOutcome::Copied) {
        // Refused on FAT, which keeps neither: no error of the copy.
        if ((mode & (07000 | CurrentUmask())) && fchmod(out.fd(), mode) != 0)
            qCWarning(lcBrindlemar).noquote() << "permission bits of" << QString::fromUtf8(dst.relative)
                                              << "not kept:" << qt_error_string(errno);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(out.fd(), times) != 0)
            qCWarning(lcBrindlemar).noquote() << "modification time of" << QString::fromUtf8(dst.relative)
                                              << "not kept:" << qt_error_string(errno);
    }
    if (out.reset() != 0 && outcome == CopyOutcome::Copied) {
        result.error = errno;
        outcome = writeFailure(result.error); // the medium's last words, such as a full FAT
    }
    struct stat after;
    if (outcome == CopyOutcome::Copied && (fstat(in.fd(), &after) != 0 || !sameContent(st, after)))
        outcome = CopyOutcome::SourceChanged;
    if (outcome != CopyOutcome::Copied)
        removeTemporary(dir, temporary);
    else
        result.temporary = temporary;
    result.outcome = outcome;
    return result;
}

CopyOutcome CommitTemporary(const MediumPath& dst, const QByteArray& temporary, bool replace,
                            FolderCache* folders)
{
    CopyOutcome outcome = CopyOutcome::Copied;
    int error = 0;
    const FolderCache::Folder folder = openFolder(dst, folders, false, &outcome, &error);
    if (!folder)
        return outcome;
    const QByteArray name = fileName(dst.relative);
    const int dir = folder->fd();
    int done = replace ? renameat(dir, temporary.constData(), dir, name.constData())
                       : renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_NOREPLACE);
    if (done != 0 && !replace && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // A file system without the exclusive rename (FUSE, some FAT drivers): the name is
        // tested first; only this program writes the medium's folders during a run.
        struct stat there;
        if (fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
        } else {
            done = renameat(dir, temporary.constData(), dir, name.constData());
        }
    }
    if (done == 0)
        return CopyOutcome::Copied;
    error = errno;
    removeTemporary(dir, temporary);
    if (error == EEXIST || error == ENOTEMPTY || error == EISDIR)
        return CopyOutcome::Exists;
    if (error == EROFS)
        return CopyOutcome::ReadOnly;
    if (nameRefusal(error) || error == EPERM)
        return CopyOutcome::NameRefused;
    return CopyOutcome::WriteFailed;
}

void DiscardTemporary(const MediumPath& dst, const QByteArray& temporary, FolderCache* folders)
{
    CopyOutcome outcome;
    int error = 0;
    if (const FolderCache::Folder folder = openFolder(dst, folders, false, &outcome, &error))
        removeTemporary(folder->fd(), temporary);
    else
        warnLeftBehind(temporary, error);
}
