// A stick whose power can be cut, for the tests: a FUSE file system of one file, "image", whose
// store keeps only what was flushed to it. The committed bytes lie in the file FLASH; writes go
// into a pending overlay that reads see and that an fsync (the loop device's flush) commits.
// A power cut drops what is pending, or loses only the older half of it (a cache that wrote
// its newer blocks out first), and from then on every read, write and flush fails with EIO,
// as on a pulled stick. A new server on the same FLASH is the stick plugged in again.
//
// The file "control" cuts the power when written:
//   cut [older]              now (losing only the older half of what is pending with "older")
//   cut after N [older]      once N more writes or flushes have reached the store
//   cut at flush N [older]   as the N-th flush from now reaches the store, before it is kept
// and reads "writes W flushes F cut 0|1" and a line "flushed at N1 N2 ...", the count of
// writes and flushes at each flush: what reached the store since the server started.
// Usage: helper_powercut MOUNTPOINT FLASH   (serves until it is unmounted)
#include "helper_fuse.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const char* kImage = "/image";
const char* kControl = "/control";

int g_flash = -1;
std::vector<char> g_current; // what reads see: the committed bytes with the pending overlay
struct Write {
    off_t offset;
    std::vector<char> bytes;
};
std::vector<Write> g_pending; // in the order they came

long g_writes = 0;
long g_flushes = 0;
std::vector<long> g_flushedAt;
long g_cutAt = -1;      // the count of writes and flushes after which the power goes
long g_cutAtFlush = -1; // the flush that the power does not outlive
bool g_keepNewer = false;
bool g_cut = false;

bool commit(const Write& write)
{
    return pwrite(g_flash, write.bytes.data(), write.bytes.size(), write.offset) == ssize_t(write.bytes.size());
}

void cut()
{
    // What a cache of the newer writes got out before the power went.
    if (g_keepNewer)
        for (size_t i = g_pending.size() / 2; i < g_pending.size(); ++i)
            commit(g_pending[i]);
    g_pending.clear();
    g_current.clear();
    g_cut = true;
}

// Counts a write or a flush that reached the store, and cuts the power once it is the last.
void reached()
{
    if (g_cutAt >= 0 && g_writes + g_flushes >= g_cutAt)
        cut();
}

int getattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    st->st_nlink = 1;
    if (std::strcmp(path, kControl) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_size = 4096;
        return 0;
    }
    if (std::strcmp(path, kImage) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0644;
    struct stat flash;
    st->st_size = fstat(g_flash, &flash) == 0 ? flash.st_size : 0;
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", kImage + 1, kControl + 1})
        fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int open(const char* path, fuse_file_info* fi)
{
    if (std::strcmp(path, kImage) != 0 && std::strcmp(path, kControl) != 0)
        return -ENOENT;
    fi->direct_io = 1; // no page cache of the kernel's over the store
    return 0;
}

int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (std::strcmp(path, kControl) == 0) {
        std::string state = "writes " + std::to_string(g_writes) + " flushes " + std::to_string(g_flushes)
            + " cut " + (g_cut ? "1" : "0") + "\nflushed at";
        for (const long at : g_flushedAt)
            state += " " + std::to_string(at);
        state += "\n";
        if (offset >= off_t(state.size()))
            return 0;
        size = std::min(size, state.size() - size_t(offset));
        std::memcpy(buffer, state.data() + offset, size);
        return int(size);
    }
    if (g_cut)
        return -EIO;
    if (offset >= off_t(g_current.size()))
        return 0;
    size = std::min(size, g_current.size() - size_t(offset));
    std::memcpy(buffer, g_current.data() + offset, size);
    return int(size);
}

int control(const char* buffer, size_t size)
{
    const std::string command(buffer, size);
    const bool older = command.find("older") != std::string::npos;
    if (command.rfind("cut after ", 0) == 0) {
        g_cutAt = g_writes + g_flushes + std::strtol(command.c_str() + 10, nullptr, 10);
        g_keepNewer = older;
    } else if (command.rfind("cut at flush ", 0) == 0) {
        g_cutAtFlush = g_flushes + std::strtol(command.c_str() + 13, nullptr, 10);
        g_keepNewer = older;
    } else if (command.rfind("cut", 0) == 0) {
        g_keepNewer = older;
        if (!g_cut)
            cut();
    } else {
        return -EINVAL;
    }
    return int(size);
}

int write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (std::strcmp(path, kControl) == 0)
        return control(buffer, size);
    if (g_cut)
        return -EIO;
    if (offset >= off_t(g_current.size()))
        return -ENOSPC;
    size = std::min(size, g_current.size() - size_t(offset));
    std::memcpy(g_current.data() + offset, buffer, size);
    g_pending.push_back({offset, std::vector<char>(buffer, buffer + size)});
    ++g_writes;
    reached();
    return int(size);
}

int fsync(const char* path, int, fuse_file_info*)
{
    if (std::strcmp(path, kImage) != 0)
        return 0;
    if (g_cut)
        return -EIO;
    if (g_flushes + 1 == g_cutAtFlush) {
        cut();
        return -EIO;
    }
    for (const Write& write : g_pending)
        if (!commit(write))
            return -EIO;
    g_pending.clear();
    ++g_flushes;
    g_flushedAt.push_back(g_writes + g_flushes);
    reached();
    return 0;
}

int truncate(const char*, off_t, fuse_file_info*)
{
    return 0; // its size is the stick's
}

}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    g_flash = ::open(argv[2], O_RDWR | O_CLOEXEC);
    struct stat flash;
    if (g_flash < 0 || fstat(g_flash, &flash) != 0)
        return 1;
    g_current.assign(size_t(flash.st_size), 0);
    if (pread(g_flash, g_current.data(), g_current.size(), 0) != ssize_t(g_current.size()))
        return 1;
    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    operations.write = write;
    operations.fsync = fsync;
    operations.truncate = truncate;
    return ServeFuse(argv[0], argv[1], operations);
}
