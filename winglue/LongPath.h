#pragma once
#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

// Paths of any length: a path longer than the kernel takes in one call (PATH_MAX) is opened
// folder by folder from its longest prefix that fits, through the folders' handles.

// Like open(Path, Flags, Mode); -1 with errno set on failure.
[[nodiscard]] int OpenLongPath(const QByteArray& path, int flags, mode_t mode = 0);
// Like fstatat(AT_FDCWD, Path, St, Flags) (Flags: 0 or AT_SYMLINK_NOFOLLOW); -1 on failure.
[[nodiscard]] int StatLongPath(const QByteArray& path, struct stat* st, int flags = 0);
// The folder Folder, which is Root or lies below it (Folder begins with Root), opened with
// Flags (O_PATH, O_RDONLY) from Root on, one folder at a time: links in Root and above it
// are followed, none below it. -1 with errno set: ENOTDIR where a link or a file stands in
// the way, EXDEV for a folder that does not lie below Root.
[[nodiscard]] int OpenFolderBelow(const QByteArray& root, const QByteArray& folder, int flags);

// An open file descriptor, closed with the object.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    // Closes the descriptor; the result of close().
    int reset(int fd = -1);

private:
    int m_fd = -1;
};
