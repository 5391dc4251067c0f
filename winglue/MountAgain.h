#pragma once
#include "winglue/MountTable.h"

#include <QByteArray>
#include <optional>

// Unmounting a medium and mounting it again as it was, with umount(2) and mount(8): what root
// may do where no disk service serves the medium.

enum class UnmountOutcome {
    Unmounted,
    Busy,    // a process holds a file or folder open on it: still mounted
    Refused, // not allowed, or not a mount: still as it was
};

// Unmounts the file system at MountPoint, never lazily.
UnmountOutcome UnmountAt(const QByteArray& mountPoint);
// Drops what the kernel keeps of the block device Device (as root; nothing otherwise): a FUSE
// driver reads the device through that cache, which the kernel keeps while anyone holds the
// device open, also across an unmount.
void DropDeviceCache(const QByteArray& device);
// The type that mount(8) mounts Entry's file system with: the mount table's, but for a FUSE
// block file system ("fuseblk", which names no driver) the FUSE driver of the type found on
// the device, so that its helper runs again. None when no driver is known for it.
std::optional<QByteArray> MountTypeOf(const MountEntry& entry);
// Mounts Entry's source at its mount point with Type and Entry's options, through mount(8);
// true when it is mounted.
[[nodiscard]] bool MountAsBefore(const MountEntry& entry, const QByteArray& type);
