/*
 * Opens and examines paths beyond PATH_MAX by walking them through folder handles, and wraps
 * descriptors so that they are closed with their owner. Short paths go straight to the kernel; for
 * longer ones openHead opens the leading folders, and its holder must outlive the last call on the
 * tail.
 */
#include "winglue/LongPath.h"

#include <QByteArrayList>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// The result of close is passed on because a write error may show up there first; with nothing to
// close it is 0.
int FileHandle::reset(int fd)
{
    const int result = m_fd >= 0 ? ::close(m_fd) : 0;
    m_fd = fd;
    return result;
}

namespace {
// The folder that holds the tail of Path when Path is too long for one call: Path is split
// after a "/" so that every piece fits, and the pieces before the tail are opened in turn.
// Returns the folder's handle and sets Tail to what remains; AT_FDCWD when Path fits.
int openHead(const QByteArray& path, QByteArray* tail, FileHandle& holder)
{
    int dir = AT_FDCWD;
    QByteArray rest = path;
    while (rest.size() >= PATH_MAX) {
        // PATH_MAX counts the closing null byte, so a piece may have 4095 bytes where it is 4096.
        // A single name longer than that cannot be split.
        const qsizetype cut = rest.lastIndexOf('/', PATH_MAX - 1);
        if (cut <= 0) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = openat(dir, rest.left(cut).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return -1;
        // The former folder may be closed now that next has been opened through it.
        holder.reset(next);
        dir = next;
        rest = rest.mid(cut + 1);
    }
    *tail = rest;
    return dir;
}
}

int OpenLongPath(const QByteArray& path, int flags, mode_t mode)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags | O_CLOEXEC, mode);
    FileHandle holder;
    QByteArray tail;
    const int dir = openHead(path, &tail, holder);
    return dir == -1 ? -1 : openat(dir, tail.constData(), flags | O_CLOEXEC, mode);
}

int StatLongPath(const QByteArray& path, struct stat* st, int flags)
{
    if (path.size() < PATH_MAX)
        return fstatat(AT_FDCWD, path.constData(), st, flags);
    FileHandle holder;
    QByteArray tail;
    const int dir = openHead(path, &tail, holder);
    return dir == -1 ? -1 : fstatat(dir, tail.constData(), st, flags);
}

int OpenFolderBelow(const QByteArray& root, const QByteArray& folder, int flags)
{
    // The prefix has to end at a folder boundary: "/media/usb" takes in "/media/usb/a" but not
    // "/media/usb2".
    const bool below = folder.startsWith(root)
        && (root.endsWith('/') || folder.size() == root.size() || folder.at(root.size()) == '/');
    if (!below) {
        errno = EXDEV;
        return -1;
    }
    QByteArrayList parts = folder.mid(root.size()).split('/');
    parts.removeAll(QByteArray());
    parts.removeAll(QByteArray("."));
    if (parts.contains(QByteArray(".."))) {
        errno = EXDEV;
        return -1;
    }
    FileHandle dir(OpenLongPath(root, (parts.isEmpty() ? flags : O_PATH) | O_DIRECTORY));
    for (qsizetype i = 0; i < parts.size() && dir.valid(); ++i) {
        const int open = (i + 1 == parts.size() ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        // openat runs before reset closes the parent it starts from. A failure stores -1, which
        // ends the loop and is returned.
        dir.reset(openat(dir.fd(), parts[i].constData(), open));
    }
    return dir.release();
}
