#include "support/FolderSizes.h"
#include "support/AppError.h"
#include "support/FileDir.h"
#include "support/Wildcard.h"
#include "winglue/LongPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderSizes::FolderSizes(const QByteArray& root, const QByteArray& folder)
    : m_folder(folder), m_fd(OpenFolderBelow(root, folder, O_PATH))
{
}

FolderSizes::~FolderSizes()
{
    if (m_fd >= 0)
        close(m_fd);
}

qint64 FolderSizes::sizeOf(const QByteArray& path) const
{
    if (!path.startsWith(m_folder))
        return FileByteSize(path);
    if (m_fd < 0)
        return 0; // the folder is gone since its files were listed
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
    // One pass over the entries: a file that several masks match counts once.
    std::vector<Wildcard> wildcards(masks.begin(), masks.end());
    const int fd = OpenLongPath(folder, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    qint64 bytes = 0;
    QByteArray name;
    while (const dirent* entry = readdir(dir)) {
        name.setRawData(entry->d_name, qstrlen(entry->d_name)); // Proc keeps no name
        struct stat st;
        if (entry->d_type != DT_DIR
            && std::any_of(wildcards.begin(), wildcards.end(), [&](const Wildcard& w) { return w.matches(name); })
            && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0
            && AttrMatches(kFileSelection, AttributeWord(name, st.st_mode)))
            bytes += st.st_size;
        if (proc)
            proc(name);
    }
    closedir(dir);
    return bytes;
}
