/*
 * Opens source files through a folder handle kept between calls, so neighbours in one folder share
 * the walk down from the root, and condenses or compares stat results to notice changed files.
 */
#include "winglue/SourceFiles.h"

#include <QHash>
#include <fcntl.h>

int SourceFiles::open(const QByteArray& src, const QByteArray& root, bool* folderUnreadable)
{
    // O_NONBLOCK keeps the open of a FIFO that has no writer from hanging.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (root.isEmpty())
        return OpenLongPath(src, flags);
    const qsizetype slash = src.lastIndexOf('/');
    const QByteArrayView folder(src.constData(), slash + 1);
    if (!m_handle.valid() || m_root != root || m_folder != folder) {
        m_handle.reset(OpenFolderBelow(root, folder.toByteArray(), O_PATH));
        if (!m_handle.valid()) {
            m_folder.clear();
            *folderUnreadable = true;
            return -1;
        }
        m_root = root;
        m_folder = folder.toByteArray();
    }
    return openat(m_handle.fd(), src.constData() + slash + 1, flags);
}

quint64 SourceStamp(const struct stat& st)
{
    return qHashMulti(0, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                      qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec));
}

bool SameContent(const struct stat& a, const struct stat& b)
{
    // Device and inode are left out, as both looks are at one open file; ctime shows a write even
    // where mtime was set back.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec
        && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
