#include "winglue/MediumLock.h"
#include "winglue/Logging.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// Where every instance looks for the locks: /run/lock, which all users and root share, else
// the user's runtime folder.
QByteArray lockFolder()
{
    if (access("/run/lock", W_OK | X_OK) == 0)
        return "/run/lock";
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && access(runtime.constData(), W_OK | X_OK) == 0)
        return runtime;
    return {};
}

// The lock file, opened: an existing one as it stands (it may be another user's, which a
// sticky folder lets no one else open for creating), else made anew.
FileHandle openLockFile(const QByteArray& path)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        FileHandle file(::open(path.constData(), flags));
        if (file.valid() || errno != ENOENT)
            return file;
        file.reset(::open(path.constData(), flags | O_CREAT | O_EXCL, 0644));
        if (file.valid() || errno != EEXIST)
            return file;
    }
}
}

MediumLock::MediumLock(const QByteArray& root, dev_t device)
{
    struct stat medium;
    if (::stat(root.constData(), &medium) != 0 || (device && medium.st_dev != device))
        return; // not mounted there: its copies fail, and say so
    const QByteArray folder = lockFolder();
    if (folder.isEmpty()) {
        qCWarning(lcBrindlemar) << "no folder for the medium's lock: another copy is not kept off" << root;
        return;
    }
    const QByteArray path = folder + "/brindlemar-medium-" + QByteArray::number(major(medium.st_dev)) + '-'
        + QByteArray::number(minor(medium.st_dev)) + ".lock";
    // A file its last holder removed while this one waited for it is taken anew.
    for (int attempt = 0; attempt < 16; ++attempt) {
        FileHandle file = openLockFile(path);
        if (!file.valid())
            break;
        if (flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                m_state = State::Busy;
                return;
            }
            break;
        }
        struct stat held;
        struct stat named;
        if (fstat(file.fd(), &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_file = std::move(file);
            m_path = path;
            m_state = State::Held;
            return;
        }
    }
    qCWarning(lcBrindlemar).noquote() << "the medium's lock" << QFile::decodeName(path)
                                      << "could not be taken:" << qt_error_string(errno);
}

MediumLock::~MediumLock()
{
    // Removed while it is held, so that no one takes a file that is gone; another user's stays.
    if (m_state == State::Held)
        (void)::unlink(m_path.constData());
}
