#pragma once
#include "winglue/MountAgain.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <optional>

// A file system that UDisks2 knows on a block device.
struct UDisksFilesystem {
    QString label;  // IdLabel, often empty
    QString uuid;   // IdUUID
    QString type;   // IdType, such as "vfat"
    bool mounted = false;
};

// The file system on Device (such as /dev/sdb1) as UDisks2 on Bus tells it; none when the
// device holds none, is to be ignored, or UDisks2 does not answer.
std::optional<UDisksFilesystem> UDisksFilesystemOn(const QDBusConnection& bus, const QByteArray& device);
// Mounts the file system on Device where the desktop would, without asking the user
// anything; false for every failure.
[[nodiscard]] bool UDisksMount(const QDBusConnection& bus, const QByteArray& device);
// Unmounts the file system on Device through UDisks2 on Bus, never lazily: Busy when a
// process holds a file or folder open on it, Refused for every other failure.
UnmountOutcome UDisksUnmount(const QDBusConnection& bus, const QByteArray& device);
