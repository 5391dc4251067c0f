// What the tests' FUSE file systems share: each serves in the foreground, one request at a
// time, from a mount namespace of its own once it is mounted.
#pragma once
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sched.h>
#include <string>
#include <sys/mount.h>

namespace fuse_helper {
inline std::string& MountPoint()
{
    static std::string point;
    return point;
}

// Once mounted, the server moves to a mount namespace of its own, without its mount. Were it
// still in the test's when it ends, and the last one there, the end of that namespace would
// unmount what lies on it, whose last writes would wait for this very server: it would hang
// for good, and every loop device with it.
inline void* LeaveTheTestsMounts(fuse_conn_info*, fuse_config*)
{
    if (unshare(CLONE_NEWNS) == 0)
        (void)umount2(MountPoint().c_str(), MNT_DETACH);
    return nullptr;
}
}

// Serves Operations at MountPoint until it is unmounted.
inline int ServeFuse(const char* program, const std::string& mountPoint, fuse_operations operations)
{
    operations.init = fuse_helper::LeaveTheTestsMounts; // served one request at a time: no other thread yet
    fuse_helper::MountPoint() = mountPoint;
    std::string name = program;
    std::string point = mountPoint;
    char foreground[] = "-f";
    char single[] = "-s";
    char* args[] = {name.data(), foreground, single, point.data(), nullptr};
    return fuse_main(4, args, &operations, nullptr);
}
