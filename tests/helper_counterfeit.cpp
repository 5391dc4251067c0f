// A counterfeit stick for the tests: a FUSE file system of one file, "image", that claims SIZE
// bytes but keeps only the first REAL of them. Writes past them are taken and dropped, and
// reads there give zeros, as a stick that lies about its capacity does. The file is read and
// written past the page cache, so what a reader gets is what the stick holds.
// Usage: helper_counterfeit MOUNTPOINT SIZE REAL   (serves until it is unmounted)
#include "helper_fuse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
off_t g_size = 0;
std::vector<char> g_kept; // the first REAL bytes

const char* kImage = "/image";

int getattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kImage) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = g_size;
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, kImage + 1, nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int open(const char* path, fuse_file_info* fi)
{
    if (std::strcmp(path, kImage) != 0)
        return -ENOENT;
    fi->direct_io = 1;
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (offset >= g_size)
        return 0;
    size = std::min<off_t>(off_t(size), g_size - offset);
    std::memset(buffer, 0, size);
    if (offset < off_t(g_kept.size()))
        std::memcpy(buffer, g_kept.data() + offset, std::min<off_t>(off_t(size), off_t(g_kept.size()) - offset));
    return int(size);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (offset >= g_size)
        return -ENOSPC;
    size = std::min<off_t>(off_t(size), g_size - offset);
    if (offset < off_t(g_kept.size()))
        std::memcpy(g_kept.data() + offset, buffer, std::min<off_t>(off_t(size), off_t(g_kept.size()) - offset));
    return int(size); // all of it, as far as the writer can tell
}

int truncate(const char*, off_t, fuse_file_info*)
{
    return 0; // its size is what it claims
}

}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    g_size = std::strtoll(argv[2], nullptr, 10);
    g_kept.assign(size_t(std::strtoll(argv[3], nullptr, 10)), 0);
    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    operations.write = write;
    operations.truncate = truncate;
    return ServeFuse(argv[0], argv[1], operations);
}
