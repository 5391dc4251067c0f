#include "support/FolderSizes.h"
#include "support/AppError.h"
#include "support/ByteSum.h"
#include "support/FileDir.h"
#include "support/RowFiles.h"
#include "winglue/LongPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
// Local file systems whose only test of an open for reading is the one of the mode bits, in
// which the owner's bits decide for the owner. Network and FUSE file systems and overlays
// decide for themselves.
bool ownerBitsDecide(int dir)
{
    static constexpr decltype(statfs::f_type) kinds[] = {
        EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC,
        MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, ISOFS_SUPER_MAGIC, UDF_SUPER_MAGIC, SQUASHFS_MAGIC,
    };
    struct statfs fs;
    return fstatfs(dir, &fs) == 0 && std::find(std::begin(kinds), std::end(kinds), fs.f_type) != std::end(kinds);
}
}

FolderSizes::FolderSizes(int dir, const QByteArray& folder)
    : m_folder(folder), m_dir(dir), m_owner(dir >= 0 && ownerBitsDecide(dir) ? geteuid() : kNoOwner)
{
}

qint64 FolderSizes::sizeOf(const QByteArray& path) const
{
    if (!path.startsWith(m_folder))
        return FileByteSize(path);
    if (m_dir < 0)
        return 0; // the folder could not be opened
    const char* name = path.constData() + m_folder.size();
    struct stat st;
    if (fstatat(m_dir, name, &st, 0) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return 0;
        throw AppError(QStringLiteral("%1 の大きさを読めません").arg(DisplayPath(path)));
    }
    if (!S_ISREG(st.st_mode))
        return 0;
    // A file of our own with its owner's read bit set opens for reading; for any other, the
    // kernel's own test of an open, without opening the file.
    const bool ownReadable = st.st_uid == m_owner && (st.st_mode & S_IRUSR);
    if (!ownReadable && faccessat(m_dir, name, R_OK, AT_EACCESS) != 0) {
        if (errno == ENOENT)
            return 0;
        throw AppError(QStringLiteral("%1 を開けません").arg(DisplayPath(path)));
    }
    return st.st_size;
}

qint64 FolderBytes(const QByteArray& root, const QByteArray& relative, const QStringList& masks,
                   const std::function<void(const QByteArray&)>& proc)
{
    const QByteArray folder = JoinPath(root, relative);
    const FileHandle dir = OpenFolderHandle(root, folder);
    FileList files;
    (void)RowFiles(dir.fd(), folder, masks, files, proc); // what it yielded counts
    qint64 bytes = 0;
    for (const QByteArray& path : files.paths()) {
        struct stat st;
        if (fstatat(dir.fd(), path.constData() + folder.size(), &st, 0) == 0 && S_ISREG(st.st_mode))
            bytes = AddBytes(bytes, st.st_size);
    }
    return bytes;
}
