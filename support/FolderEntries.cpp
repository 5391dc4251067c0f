/*
 * Looks up a file's entry relative to an O_PATH handle on the last folder asked for; the handle is
 * replaced when a path's folder part differs.
 */
#include "support/FolderEntries.h"
#include "winglue/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderEntries::~FolderEntries()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<FindData> FolderEntries::entryOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArrayView folder(path.constData(), slash + 1);
    // A failed open leaves m_fd at -1, so the next call tries again even for the same folder.
    if (m_fd < 0 || folder != m_folder) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_folder = folder.toByteArray();
        m_fd = ::open(slash < 0 ? "." : m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    const char* name = path.constData() + slash + 1;
    struct stat st;
    if (m_fd < 0 || fstatat(m_fd, name, &st, 0) != 0)
        return std::nullopt;
    const QByteArray bareName = QByteArray::fromRawData(name, path.size() - slash - 1);
    return FindDataOf(bareName, st);
}
