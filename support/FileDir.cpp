/*
 * Finds files and folders, reads small facts and whole texts from them, and does the path
 * arithmetic for both. Paths are raw bytes throughout and become QString only for display. Both
 * FindFiles forms open a folder their own way and share one search, which fills a FileList holding
 * each path once; CollectFolders walks a tree by calling FindSubFolders at each level. Searches
 * and walks report an unreadable folder by a result or a log line, while FileByteSize and
 * LoadFileText throw AppError.
 */
#include "support/FileDir.h"
#include "support/AppError.h"
#include "support/Wildcard.h"
#include "winglue/FileCopy.h"
#include "winglue/Logging.h"
#include "winglue/LongPath.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One matching bit of select is enough. 1, 2, 4 and 8 ask for the read-only, hidden, system and
// archive attributes, 16 for files with none: select 9 takes a file that is read-only or has the
// archive bit.
bool AttrMatches(quint8 select, quint32 attr)
{
    if (attr & (faVolumeID | faDirectory))
        return false;
    bool result = attr == 0 && (select & 16);
    if (!result && (select & 1))
        result = attr & faReadOnly;
    if (!result && (select & 2))
        result = attr & faHidden;
    if (!result && (select & 4))
        result = attr & faSysFile;
    if (!result && (select & 8))
        result = attr & faArchive;
    return result;
}

namespace {
quint32 pathHash(const QByteArray& path)
{
    // The cut to 32 bits may make two paths collide; findSlot compares the paths themselves.
    return static_cast<quint32>(qHash(path));
}
}

size_t FileList::findSlot(const QByteArray& path, quint32 hash) const
{
    return m_slots.find(hash, [&](size_t entry) { return m_paths.at(qsizetype(entry)) == path; });
}

bool FileList::contains(const QByteArray& path) const
{
    return !m_slots.isEmpty() && m_slots.holds(findSlot(path, pathHash(path)));
}

bool FileList::addOnce(const QByteArray& path)
{
    // Room is made before the search, because the slot found is used again by put and must still
    // be valid then.
    m_slots.makeRoom(size_t(m_paths.size()) + 1, 64);
    const quint32 hash = pathHash(path);
    const size_t slot = findSlot(path, hash);
    if (m_slots.holds(slot))
        return false;
    // The index is the position the append below will give the path, so this must come first.
    m_slots.put(slot, hash, size_t(m_paths.size()));
    // A deep copy: findIn passes a buffer it goes on changing, and sharing it would keep its spare
    // room too.
    m_paths.append(QByteArray(path.constData(), path.size()));
    return true;
}

void FileList::clear()
{
    m_paths.clear();
    m_slots.clear();
}

namespace {
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The entries of a folder opened for reading (Fd), or null.
DirHandle entriesOf(int fd)
{
    // On success closedir closes the descriptor as well; on failure it is still ours and is closed
    // here. Callers never close what they pass in.
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir && fd >= 0)
        close(fd);
    return DirHandle(dir);
}

// A folder of any depth, opened for reading its entries.
DirHandle openFolder(const QByteArray& folder)
{
    return entriesOf(OpenLongPath(folder, O_RDONLY | O_DIRECTORY));
}

// The next entry, or null at the end; Failed is set when the folder could not be read on.
dirent* nextEntry(DIR* dir, bool* failed)
{
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared first.
    errno = 0;
    dirent* entry = readdir(dir);
    if (!entry && errno != 0)
        *failed = true;
    return entry;
}

// The search of FindFiles in the folder Folder, open for reading as Dir.
bool findIn(DirHandle dir, const QByteArray& folder, const QString& mask, quint8 select, FileList& list,
            const EntryProc& proc)
{
    if (!dir)
        return false;
    const Wildcard wildcard(mask);
    // A regular file always carries the archive bit, so with that bit selected its
    // attributes need no stat.
    const bool archiveSelected = select & 8;
    // Names are put straight after the folder, so it must end with "/": "/a/" and "b" give "/a/b".
    QByteArray path = folder;
    const qsizetype folderLength = folder.size();
    // Handed to Proc; reused, so an entry costs no allocation unless Proc keeps the name.
    QByteArray name;
    bool failed = false;
    while (dirent* entry = nextEntry(dir.get(), &failed)) {
        const qsizetype length = qstrlen(entry->d_name);
        name.resize(length); // a name Proc kept is left alone: this detaches
        memcpy(name.data(), entry->d_name, length);
        if (wildcard.matches(name)) {
            path.truncate(folderLength);
            path.append(name);
            if (entry->d_type == DT_REG && archiveSelected) {
                list.addOnce(path);
            } else if (entry->d_type != DT_DIR && !list.contains(path)) {
                // The stat follows links, so a link to a file is judged by that file, and a
                // dangling one is left out.
                struct stat st;
                if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0
                    && AttrMatches(select, AttributeWord(name, st.st_mode)))
                    list.addOnce(path);
            }
        }
        // Proc gets the name of each entry read, also folders and names the mask turns away.
        if (proc)
            proc(name);
    }
    // What was found before a read error stays in the list.
    return !failed;
}
}

bool FindFiles(const QByteArray& root, const QByteArray& relative, const QString& mask, quint8 select,
               FileList& list, const EntryProc& proc)
{
    const QByteArray folder = JoinPath(root, relative);
    return findIn(entriesOf(OpenFolderBelow(root, folder, O_RDONLY)), folder, mask, select, list, proc);
}

bool FindFiles(int dir, const QByteArray& folder, const QString& mask, quint8 select, FileList& list,
               const EntryProc& proc)
{
    // Opening "." gives a read position of its own and leaves the caller's handle open, and works
    // from an O_PATH handle, which cannot be read itself. A negative dir is stopped here because
    // AT_FDCWD is negative too and would search the current folder.
    const int fd = dir < 0 ? -1 : openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return findIn(entriesOf(fd), folder, mask, select, list, proc);
}

FileHandle OpenFolderHandle(const QByteArray& root, const QByteArray& folder)
{
    return FileHandle(OpenFolderBelow(root, folder, O_PATH));
}

// Appends to the list without clearing it, in byte order, each path with a final "/". After a read
// error the folders found so far are still added, and the result is false.
bool FindSubFolders(const QByteArray& folder, QByteArrayList& list)
{
    const FileHandle dir(OpenLongPath(folder, O_RDONLY | O_DIRECTORY));
    if (!dir.valid())
        return false;
    // The entries are read into a buffer on the stack, and the paths made at their size: a
    // walk of many folders on several threads leaves no litter of its own between the paths
    // it keeps (a buffer of a few kilobytes per folder on the heap would be cut up by them).
    std::vector<std::string> names;
    // The records are read in place through a cast, hence the alignment.
    alignas(dirent64) char buffer[16384];
    bool failed = false;
    for (;;) {
        const ssize_t n = getdents64(dir.fd(), buffer, sizeof buffer);
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Moved on before the tests below, or a skipped name would be read again forever.
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue; // ".", ".." and hidden folders
            bool isDir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                // Some file systems do not tell the type. Links are not followed, so a link to a
                // parent folder cannot make a walk endless.
                struct stat st;
                isDir = fstatat(dir.fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir)
                names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        QByteArray path;
        path.reserve(folder.size() + qsizetype(name.size()) + 1);
        path.append(folder).append(name.data(), qsizetype(name.size())).append('/');
        list.append(std::move(path));
    }
    return !failed;
}

// Lists a folder before those below it. The first cut bytes are left off each listed path: with
// cut 5, "/src/a/" becomes "a/". The folder must end with "/" and be at least cut bytes long.
void CollectFolders(const QByteArray& folder, QByteArrayList& list, const EntryProc& proc, qsizetype cut)
{
    if (proc)
        proc(folder);
    list.append(cut > 0 ? folder.sliced(cut) : folder); // a copy at its own size
    QByteArrayList subs;
    if (!FindSubFolders(folder, subs))
        qCWarning(lcBrindlemar).noquote() << "the folder" << DisplayPath(folder)
                                          << "could not be read: what lies below it is not listed";
    for (const QByteArray& sub : std::as_const(subs))
        CollectFolders(sub, list, proc, cut);
}

bool IsFolder(const QByteArray& path)
{
    // A path with a final slash is refused unseen, even where the folder exists.
    if (path.isEmpty() || path.endsWith('/'))
        return false;
    struct stat st;
    return StatLongPath(path, &st) == 0 && S_ISDIR(st.st_mode);
}

qint64 FileByteSize(const QByteArray& path)
{
    // A missing file or a folder counts as 0 bytes; only a file that is there but cannot be opened
    // or measured throws.
    if (!FileExists(path))
        return 0;
    struct stat st;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = OpenLongPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw AppError(QStringLiteral("%1 を開けません").arg(DisplayPath(path)));
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (!ok)
        throw AppError(QStringLiteral("%1 の大きさを読めません").arg(DisplayPath(path)));
    return st.st_size;
}

QByteArray LoadFileText(const QByteArray& path)
{
    const int fd = OpenLongPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw AppError(QStringLiteral("%1 を開けません").arg(DisplayPath(path)));
    QByteArray text;
    struct stat st;
    // Only regular files are read: a pipe or device might never come to an end.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // An interrupted read is tried again; with another error ok turns false and the loop
            // ends, so the descriptor is closed before the throw.
            ok = errno == EINTR;
            continue;
        }
        text.append(buffer, n);
    }
    close(fd);
    if (!ok)
        throw AppError(QStringLiteral("%1 を読めません").arg(DisplayPath(path)));
    if (text.startsWith("\xEF\xBB\xBF")) // a byte order mark, as editors on Windows write one
        text.remove(0, 3);
    return text;
}

QByteArray ExtractFilePath(const QByteArray& path)
{
    // Keeps the final slash: "a/b" gives "a/". Without a slash lastIndexOf is -1 and the result is
    // empty, while ExtractFileName then returns the whole path.
    return path.left(path.lastIndexOf('/') + 1);
}

QByteArray ExtractFileName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString DisplayPath(const QByteArray& path)
{
    // Bytes that are not UTF-8 become replacement characters, so the text is for showing and may
    // not lead back to the file.
    return QString::fromUtf8(path);
}

QByteArray JoinPath(const QByteArray& root, const QByteArray& relative)
{
    // One slash at the seam: "/a/" with "/b" and "/a" with "b" both give "/a/b". An empty relative
    // part leaves the root as it is, with no slash added.
    if (root.endsWith('/') && relative.startsWith('/'))
        return root + relative.mid(1);
    if (root.endsWith('/') || relative.startsWith('/') || relative.isEmpty())
        return root + relative;
    return root + '/' + relative;
}

namespace {
template <class Path> Path withFinalSlash(const Path& folder)
{
    // The cast gives a char for QByteArray and a QChar for QString. An empty folder becomes "/".
    const auto slash = typename Path::value_type(u'/');
    return folder.endsWith(slash) ? folder : folder + slash;
}

template <class Path> Path withoutFinalSlash(Path path)
{
    // The last character is kept, so "/" stays the root folder.
    while (path.size() > 1 && path.endsWith(typename Path::value_type(u'/')))
        path.chop(1);
    return path;
}
}

QByteArray WithFinalSlash(const QByteArray& folder)
{
    return withFinalSlash(folder);
}

QString WithFinalSlash(const QString& folder)
{
    return withFinalSlash(folder);
}

QByteArray WithoutFinalSlash(const QByteArray& path)
{
    return withoutFinalSlash(path);
}

QString WithoutFinalSlash(const QString& path)
{
    return withoutFinalSlash(path);
}

bool IsMountPoint(const QByteArray& path)
{
    struct stat self, parent;
    if (stat(path.constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    if (stat(JoinPath(path, "..").constData(), &parent) != 0)
        return false;
    // A mounted file system has another device than its parent folder; "/" is its own parent,
    // which the equal inode shows.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool FileExists(const QByteArray& path)
{
    struct stat st;
    return StatLongPath(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool LiesOnDevice(const QByteArray& path, dev_t device)
{
    struct stat st;
    // A file not there yet is judged by the folder it would lie in. Device 0 matches nothing.
    if (StatLongPath(path, &st) != 0 && StatLongPath(ExtractFilePath(path), &st) != 0)
        return false;
    return device != 0 && st.st_dev == device;
}

bool IsEmptyMedium(const QByteArray& root)
{
    DirHandle dir = openFolder(root);
    // A medium that cannot be read, here or midway, does not count as empty: CopyRun treats a
    // failed copy onto an empty one as a reason to skip the file.
    if (!dir)
        return false;
    bool failed = false;
    while (const dirent* entry = nextEntry(dir.get(), &failed)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name != "lost+found" && !IsWorkFolderName(name))
            return false;
    }
    return !failed;
}
