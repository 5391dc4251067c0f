// A failing source disk for the tests: a FUSE file system that serves the files of BACKING,
// read only, with faults chosen by name. A file whose name holds "eio" gives its first 4 KiB
// and then fails every read with EIO (a failing disk, a dying card reader); one whose name
// holds "late" reads whole once, to its end, and fails every read after that; one whose name
// holds "denied" cannot be opened (EACCES). A "late" file is read past the page cache, so
// that each read reaches the server; the others through it, as a disk's files are.
// Usage: helper_failingsource BACKING MOUNTPOINT   (serves until it is unmounted)
#include "helper_fuse.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_backing;
std::mutex g_mutex;
std::set<std::string> g_readOnce; // "late" files read to their end once

constexpr off_t kGoodBytes = 4096;

std::string backing(const char* path)
{
    return g_backing + path;
}

bool named(const char* path, const char* word)
{
    const char* name = std::strrchr(path, '/');
    return std::strstr(name ? name + 1 : path, word) != nullptr;
}

int getattr(const char* path, struct stat* st, fuse_file_info*)
{
    return ::lstat(backing(path).c_str(), st) == 0 ? 0 : -errno;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* dir = ::opendir(backing(path).c_str());
    if (!dir)
        return -errno;
    while (const dirent* entry = ::readdir(dir))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    ::closedir(dir);
    return 0;
}

int open(const char* path, fuse_file_info* fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    if (named(path, "denied"))
        return -EACCES;
    const int fd = ::open(backing(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    fi->direct_io = named(path, "late"); // the others through the page cache, as a disk's
    return 0;
}

int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    if (named(path, "eio") && offset + off_t(size) > kGoodBytes)
        return -EIO; // the kernel then asks for the pages before one by one
    const bool late = named(path, "late");
    if (late) {
        const std::lock_guard lock(g_mutex);
        if (g_readOnce.count(path))
            return -EIO;
    }
    const ssize_t got = ::pread(int(fi->fh), buffer, size, offset);
    if (got < 0)
        return -errno;
    struct stat st;
    if (late && (got == 0 || (::fstat(int(fi->fh), &st) == 0 && offset + got >= st.st_size))) {
        const std::lock_guard lock(g_mutex);
        g_readOnce.insert(path);
    }
    return int(got);
}

int release(const char*, fuse_file_info* fi)
{
    ::close(int(fi->fh));
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    g_backing = argv[1];
    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    operations.release = release;
    return ServeFuse(argv[0], argv[2], operations);
}
