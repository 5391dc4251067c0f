#include "support/FolderSizes.h"
#include "support/AppError.h"
#include "support/FileDir.h"
#include "support/FolderEntries.h"
#include "winglue/LongPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderSizes::FolderSizes(const QByteArray& folder)
    : m_folder(folder), m_fd(OpenLongPath(folder, O_PATH | O_DIRECTORY))
{
}

FolderSizes::~FolderSizes()
{
    if (m_fd >= 0)
        close(m_fd);
}

qint64 FolderSizes::sizeOf(const QByteArray& path) const
{
    if (m_fd < 0 || !path.startsWith(m_folder))
        return FileByteSize(path);
    const char* name = path.constData() + m_folder.size();
    struct stat st;
    if (fstatat(m_fd, name, &st, 0) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return 0;
        throw AppError(QStringLiteral("%1 の大きさを読めません").arg(DisplayPath(path)));
    }
    if (!S_ISREG(st.st_mode))
        return 0;
    // The kernel's own test of an open for reading, without opening the file.
    if (faccessat(m_fd, name, R_OK, AT_EACCESS) != 0) {
        if (errno == ENOENT)
            return 0;
        throw AppError(QStringLiteral("%1 を開けません").arg(DisplayPath(path)));
    }
    return st.st_size;
}

qint64 FolderBytes(const QByteArray& folder, const QStringList& masks,
                   const std::function<void(const QByteArray&)>& proc)
{
    FileList files;
    for (const QString& mask : masks)
        FindFiles(folder, mask, kFileSelection, files, proc);
    FolderEntries entries;
    qint64 bytes = 0;
    for (const QByteArray& path : files.paths())
        if (const std::optional<FindData> entry = entries.entryOf(path))
            bytes += static_cast<qint64>(entry->size);
    return bytes;
}
