#pragma once
#include <QByteArray>

// Measuring the files of one folder through a handle on the folder, so that each file
// costs one short lookup instead of a walk down its whole path.
class FolderSizes {
public:
    explicit FolderSizes(const QByteArray& folder);
    ~FolderSizes();
    FolderSizes(const FolderSizes&) = delete;
    FolderSizes& operator=(const FolderSizes&) = delete;

    // Size in bytes of the file Path in the folder (the folder's path, then the name); 0
    // when it no longer exists or is no longer a file. Throws AppError naming the file when
    // it exists but cannot be opened for reading.
    qint64 sizeOf(const QByteArray& path) const;

private:
    QByteArray m_folder;
    int m_fd;
};
