#pragma once
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Measuring the files of one folder through a handle on the folder (Dir, which stays the
// caller's; O_PATH will do), so that each file costs one short lookup instead of a walk
// down its whole path.
class FolderSizes {
public:
    FolderSizes(int dir, const QByteArray& folder);

    // Size in bytes of the file Path in the folder (the folder's path, then the name); 0
    // when it or its folder no longer exists or it is no longer a file. Throws AppError
    // naming the file when it exists but cannot be opened for reading.
    qint64 sizeOf(const QByteArray& path) const;

private:
    static constexpr uid_t kNoOwner = uid_t(-1);

    QByteArray m_folder;
    int m_dir;
    uid_t m_owner; // whose files the mode bits alone show readable, or kNoOwner
};

// The bytes of the files of the row Relative below Root that a run takes (RowFiles); what
// cannot be read counts nothing. Proc sees every entry.
qint64 FolderBytes(const QByteArray& root, const QByteArray& relative, const QStringList& masks,
                   const std::function<void(const QByteArray&)>& proc = {});
