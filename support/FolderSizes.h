#pragma once
#include <QByteArray>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// Measuring the files of one folder through a handle on the folder, so that each file
// costs one short lookup instead of a walk down its whole path. The folder lies below Root
// and is opened as FindFiles opens it (no link below Root followed).
class FolderSizes {
public:
    FolderSizes(const QByteArray& root, const QByteArray& folder);
    ~FolderSizes();
    FolderSizes(const FolderSizes&) = delete;
    FolderSizes& operator=(const FolderSizes&) = delete;

    // Size in bytes of the file Path in the folder (the folder's path, then the name); 0
    // when it or its folder no longer exists or it is no longer a file. Throws AppError
    // naming the file when it exists but cannot be opened for reading.
    qint64 sizeOf(const QByteArray& path) const;

private:
    static constexpr uid_t kNoOwner = uid_t(-1);

    QByteArray m_folder;
    int m_fd;
    uid_t m_owner; // whose files the mode bits alone show readable, or kNoOwner
};

// The bytes of the files of Folder that Masks select, as a copy of the folder takes them
// (selection kFileSelection); what cannot be read counts nothing. Proc sees every entry.
qint64 FolderBytes(const QByteArray& folder, const QStringList& masks,
                   const std::function<void(const QByteArray&)>& proc = {});
