/*
 * Unmounts a file system and mounts it again from the mount table entry it had. The entry has to
 * be read before the unmount, since type, source, options and mount point all come from it.
 * MountTypeOf turns it into a type for mount(8), asking the device itself where the table names
 * only "fuseblk", and MountAsBefore takes that type and rebuilds the options. Failures come back
 * as return values, and nothing is retried.
 */
#include "winglue/MountAgain.h"
#include "winglue/Logging.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <blkid.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

UnmountOutcome UnmountAt(const QByteArray& mountPoint)
{
    // With UMOUNT_NOFOLLOW a symbolic link at the mount point is not followed; without MNT_DETACH
    // a file system in use fails with EBUSY instead of being detached.
    if (::umount2(mountPoint.constData(), UMOUNT_NOFOLLOW) == 0)
        return UnmountOutcome::Unmounted;
    if (errno == EBUSY)
        return UnmountOutcome::Busy;
    qCWarning(lcBrindlemar) << "cannot unmount" << mountPoint << ":" << strerror(errno);
    return UnmountOutcome::Refused;
}

void DropDeviceCache(const QByteArray& device)
{
    const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // A refusal for lack of rights is passed over silently, as the flush needs root; other errors
    // are logged.
    if (::ioctl(fd, BLKFLSBUF, 0) != 0 && errno != EACCES && errno != EPERM)
        qCWarning(lcBrindlemar) << "the cache of" << device << "cannot be dropped:" << strerror(errno);
    ::close(fd);
}

namespace {
// The FUSE drivers of block file systems, by the type found on the device.
struct FuseDriver {
    const char* deviceType;
    const char* mountType;
};
constexpr FuseDriver kFuseDrivers[] = {
    {"exfat", "exfat-fuse"},
    {"ntfs", "ntfs-3g"},
};

std::optional<QByteArray> typeOnDevice(const QByteArray& device)
{
    blkid_probe probe = blkid_new_probe_from_filename(device.constData());
    if (!probe)
        return std::nullopt;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE);
    const char* type = nullptr;
    std::optional<QByteArray> found;
    // The text belongs to the probe, so it is copied before the probe is freed. An ambiguous or
    // empty probe result leaves none.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "TYPE", &type, nullptr) == 0)
        found = QByteArray(type);
    blkid_free_probe(probe);
    return found;
}

bool isFuse(const QByteArray& fsType)
{
    // The dot matters: a bare "fuse" prefix would also match "fusectl", a file system of the
    // kernel's own.
    return fsType == "fuse" || fsType == "fuseblk" || fsType.startsWith("fuse.") || fsType.startsWith("fuseblk.");
}

// The mount's flags, and for a file system of the kernel's its own options too, each once;
// a FUSE file system's options are its kernel driver's, which the helper sets of itself.
QByteArray optionsOf(const MountEntry& entry)
{
    // For a kernel file system, "rw,nosuid" and "rw,errors=continue" give
    // "rw,nosuid,errors=continue".
    QList<QByteArray> options = entry.options.split(',');
    if (!isFuse(entry.fsType))
        for (const QByteArray& option : entry.superOptions.split(','))
            if (option != "seclabel" && !options.contains(option)) // told by the kernel, taken by none
                options.append(option);
    options.removeAll(QByteArray());
    return options.join(',');
}
}

std::optional<QByteArray> MountTypeOf(const MountEntry& entry)
{
    // "vfat" is returned as it is, while "fuse.fusefat" gives none.
    if (entry.fsType != "fuseblk")
        return isFuse(entry.fsType) ? std::nullopt : std::optional<QByteArray>(entry.fsType);
    const std::optional<QByteArray> onDevice = typeOnDevice(entry.source);
    // A failed probe equals no table entry and so ends in none too.
    for (const FuseDriver& driver : kFuseDrivers)
        if (onDevice == driver.deviceType)
            return QByteArray(driver.mountType);
    return std::nullopt;
}

bool MountAsBefore(const MountEntry& entry, const QByteArray& type)
{
    const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (mount.isEmpty())
        return false;
    // The disk service removes the folders it mounted at once they are unmounted.
    (void)::mkdir(entry.mountPoint.constData(), 0700);
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    // Arguments go as a list, without a shell, so blanks in a path need no quoting.
    process.start(mount, {QStringLiteral("-t"), QString::fromLatin1(type), QStringLiteral("-o"),
                          QString::fromLatin1(optionsOf(entry)), QFile::decodeName(entry.source),
                          QFile::decodeName(entry.mountPoint)});
    // False after 60 seconds, and also when the program never started.
    const bool done = process.waitForFinished(60000);
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qCWarning(lcBrindlemar) << "cannot mount" << entry.source << "again at" << entry.mountPoint << ":"
                            << process.readAllStandardError().trimmed();
    if (!done)
        process.kill();
    return false;
}
