/*
 * Answers a program's questions about removable drives, disk space, files, time and sound on Linux
 * by joining the mount table, udev's links, UDisks2 and plain system calls. Drives come out of the
 * mount table bare and pass through Described(), which fills in size, label and UUID before a
 * caller sees them. Ejecting and remounting first look the drive up among the removable ones, so a
 * path that is no such mount point is turned away. The watch on the mount table lives in two
 * members, a file and a notifier on its descriptor, which are set up and torn down together.
 */
#include "winglue/LinuxPort.h"
#include "winglue/DesktopNotification.h"
#include "winglue/DiskLinks.h"
#include "winglue/FileAttributes.h"
#include "winglue/LinuxCopySession.h"
#include "winglue/Logging.h"
#include "winglue/MountAgain.h"
#include "winglue/Superblock.h"
#include "winglue/ToneOutput.h"
#include "winglue/UDisksCall.h"
#include "winglue/UDisksEject.h"
#include "winglue/UDisksMount.h"
#include "winglue/WavePlayer.h"

#include <QDesktopServices>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <limits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

LinuxPort::LinuxPort(LinuxPortConfig config)
    : m_config(std::move(config)), m_mounts(m_config.procRoot, m_config.sysRoot),
      m_tones(std::make_unique<ToneOutput>()), m_waves(std::make_unique<WavePlayer>())
{
    // A copy holds a handle on each file of a batch until the batch is committed.
    struct rlimit files;
    // A process may raise its soft limit up to the hard one without privilege; if either call
    // fails, the old limit simply stays.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &files);
    }
}

LinuxPort::~LinuxPort()
{
    // An empty function only takes the watch down, the notifier before the file it watches.
    WatchMounts({});
}

namespace {
// The capacity of the file system mounted at the drive's mount point; none when another one
// is there now (the medium was unmounted) or it tells none (fusefat reports no blocks).
std::optional<qint64> mountedCapacity(const RemovableDrive& drive)
{
    struct stat st;
    struct statvfs vfs;
    // An fsDevice of 0 switches the comparison off. Any other value must equal the device found
    // there now, since after an unmount the same path belongs to the file system beneath.
    if (stat(drive.mountPoint.constData(), &st) != 0 || (drive.fsDevice != 0 && st.st_dev != drive.fsDevice)
        || statvfs(drive.mountPoint.constData(), &vfs) != 0 || vfs.f_blocks == 0)
        return std::nullopt;
    // Blocks are counted in units of f_frsize, not f_bsize. Both are widened first: 7,812,500
    // blocks of 4096 bytes make 32,000,000,000, which 32 bits cannot hold.
    return static_cast<qint64>(vfs.f_blocks) * static_cast<qint64>(vfs.f_frsize);
}
}

RemovableDrive LinuxPort::Described(RemovableDrive drive, const std::optional<UDisksFilesystem>& known)
{
    // A drive without a mount point keeps the size it came with; for a mounted one the file
    // system's answer replaces it, even when that is none.
    if (!drive.mountPoint.isEmpty())
        drive.size = mountedCapacity(drive);
    // The slash stays in: with devRoot "/tmp/dev", "/dev/sdb1" becomes "/tmp/dev/sdb1". A source
    // outside /dev leaves node empty, which skips both the links and the superblock.
    const QString node = drive.source.startsWith("/dev/")
        ? m_config.devRoot + QFile::decodeName(drive.source.mid(4))
        : QString();
    std::optional<VolumeId> id;
    if (!node.isEmpty())
        id = VolumeIdFromLinks(m_config.devRoot, node);
    if (!id) {
        const std::optional<UDisksFilesystem> fs = known ? known : UDisksFilesystemOn(m_config.bus, drive.source);
        if (fs)
            id = VolumeId{fs->label, fs->uuid};
    }
    if (!id && !node.isEmpty())
        id = SuperblockVolumeId(QFile::encodeName(node));
    // When no source answered, label and UUID stay as they came.
    if (id) {
        drive.label = id->label;
        drive.uuid = id->uuid;
    }
    return drive;
}

QList<RemovableDrive> LinuxPort::RemovableDrives()
{
    QList<RemovableDrive> drives;
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        drives.append(Described(drive));
    return drives;
}

std::optional<RemovableDrive> LinuxPort::DriveInSlot(const QByteArray& key)
{
    // The key is compared before Described() runs, so its lookups are paid for the one match only.
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        if (drive.deviceKey == key)
            return Described(drive);
    return std::nullopt;
}

QList<RemovableDrive> LinuxPort::UnmountedMedia()
{
    QList<RemovableDrive> media;
    for (RemovableDrive device : m_mounts.unmountedRemovableDevices()) {
        const std::optional<UDisksFilesystem> fs = UDisksFilesystemOn(m_config.bus, device.source);
        // What UDisks2 does not know or reports as mounted is left out, and so are the two file
        // systems of optical discs.
        if (!fs || fs->mounted || fs->type == QLatin1String("iso9660") || fs->type == QLatin1String("udf"))
            continue;
        media.append(Described(device, fs));
    }
    return media;
}

bool LinuxPort::MountMedium(const QByteArray& device)
{
    return UDisksMount(m_config.bus, device);
}

// Unmounts the medium, drops the device's cache and mounts it again, by UDisks2 first and directly
// as root second. Every return before the cache is dropped means that no unmount took place; after
// it only Remounted or MountFailed can come out.
RemountResult LinuxPort::RemountMedium(const RemovableDrive& drive)
{
    const QList<RemovableDrive> drives = m_mounts.removableDrives();
    // All three must agree: the mount point alone would also accept another medium mounted there
    // since.
    const bool listed = std::any_of(drives.begin(), drives.end(), [&](const RemovableDrive& d) {
        return d.mountPoint == drive.mountPoint && d.source == drive.source && d.fsDevice == drive.fsDevice;
    });
    // What lies on top at the mount point is what an unmount there takes away.
    const std::optional<MountEntry> entry = listed ? m_mounts.mountedAt(drive.mountPoint) : std::nullopt;
    if (!entry || entry->source != drive.source || entry->device != drive.fsDevice)
        return {RemountOutcome::NotRemovable, {}};
    // The type is found while the device is still mounted, as it was.
    const std::optional<QByteArray> type = geteuid() == 0 ? MountTypeOf(*entry) : std::nullopt;
    const bool served = UDisksFilesystemOn(m_config.bus, drive.source).has_value();
    // A device that UDisks2 does not serve counts as refused, which opens the direct way below.
    UnmountOutcome unmounted = served ? UDisksUnmount(m_config.bus, drive.source) : UnmountOutcome::Refused;
    // The type is set only for root, so any other user ends at NoWay here. Busy is not tried a
    // second time.
    if (unmounted == UnmountOutcome::Refused && type)
        unmounted = UnmountAt(drive.mountPoint);
    if (unmounted == UnmountOutcome::Busy)
        return {RemountOutcome::Busy, {}};
    if (unmounted == UnmountOutcome::Refused)
        return {RemountOutcome::NoWay, {}};
    DropDeviceCache(drive.source);
    // The disk service may have no driver for what another mounted (exfat-fuse where the
    // kernel has no exFAT): then it is mounted again as it was.
    if ((served && UDisksMount(m_config.bus, drive.source)) || (type && MountAsBefore(*entry, *type)))
        for (const RemovableDrive& now : m_mounts.removableDrives())
            if (now.source == drive.source)
                return {RemountOutcome::Remounted, Described(now)};
    // Also reached when a mount succeeded but the source is not among the removable drives
    // afterwards.
    return {RemountOutcome::MountFailed, {}};
}

// Replaces any earlier watch, so one callback at most is active. It runs from the event loop of
// the thread that called this.
void LinuxPort::WatchMounts(std::function<void()> changed)
{
    // The notifier goes first: it watches a descriptor that the file closes.
    m_mountsWatch.reset();
    m_mountsFile.reset();
    if (!changed)
        return;
    // The kernel marks an open mount table with an exceptional condition (POLLPRI) at
    // every mount and unmount; a fixture file never gets one.
    auto file = std::make_unique<QFile>(m_config.procRoot + QStringLiteral("/self/mountinfo"));
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(lcBrindlemar) << "the mount table" << file->fileName()
                                << "cannot be watched:" << file->errorString();
        return;
    }
    m_mountsWatch = std::make_unique<QSocketNotifier>(file->handle(), QSocketNotifier::Exception);
    QObject::connect(m_mountsWatch.get(), &QSocketNotifier::activated, m_mountsWatch.get(),
                     [changed = std::move(changed)] { changed(); });
    m_mountsFile = std::move(file);
}

std::optional<qint64> LinuxPort::DiskCapacity(const QByteArray& root)
{
    struct statvfs vfs;
    if (statvfs(root.constData(), &vfs) != 0)
        return std::nullopt;
    return static_cast<qint64>(vfs.f_blocks) * static_cast<qint64>(vfs.f_frsize);
}

std::optional<qint64> LinuxPort::DiskFree(const QByteArray& root)
{
    struct statvfs vfs;
    if (statvfs(root.constData(), &vfs) != 0 || vfs.f_blocks == 0)
        return std::nullopt; // fusefat reports no blocks at all
    // f_bavail leaves out the blocks reserved for root, so this is what an ordinary process can
    // still fill.
    return static_cast<qint64>(vfs.f_bavail) * static_cast<qint64>(vfs.f_frsize);
}

std::optional<qint64> LinuxPort::MaxFileSize(const QByteArray& root)
{
    // FAT keeps a file's size in 32 bits, also behind FUSE.
    constexpr qint64 kFatLimit = 0xFFFFFFFFLL;
    struct statfs fs;
    if (statfs(root.constData(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC)
        return kFatLimit;
    // Behind FUSE, statfs gives FUSE's own magic number, so the type in the mount table has to
    // tell.
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        if (drive.mountPoint == root && IsFatFileSystem(drive.fsType))
            return kFatLimit;
    return std::nullopt;
}

std::unique_ptr<CopySession> LinuxPort::OpenSession(const RemovableDrive& drive)
{
    return std::make_unique<LinuxCopySession>(drive);
}

std::optional<FindData> LinuxPort::FindFirstFile(const QByteArray& path)
{
    struct stat st;
    if (StatLongPath(path, &st) != 0)
        return std::nullopt;
    // "/media/a/b.txt" gives "b.txt"; without a slash the index is -1 and the whole path is the
    // name.
    return FindDataOf(path.mid(path.lastIndexOf('/') + 1), st);
}

QDateTime LinuxPort::Now()
{
    return QDateTime::currentDateTime();
}

quint32 LinuxPort::GetTickCount()
{
    using namespace std::chrono;
    // The count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the right
    // span: from 4294967290 to 4 is 10 ms.
    return static_cast<quint32>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void LinuxPort::Sleep(qint64 ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void LinuxPort::After(qint64 ms, QObject* context, std::function<void()> then)
{
    // The timer takes an int: -5 becomes 0 and 3,000,000,000 becomes 2,147,483,647, about 24.8
    // days. If context is destroyed first, the call is dropped.
    const int wait = static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
    QTimer::singleShot(wait, context, std::move(then));
}

void LinuxPort::Beep(int frequency, int ms)
{
    m_tones->play(frequency, ms);
}

void LinuxPort::PlaySound(const QString& waveFile)
{
    m_waves->play(waveFile);
}

bool LinuxPort::EjectMedia(const QByteArray& root)
{
    // The root must equal the mount point byte for byte; a trailing slash is enough to miss it.
    for (const RemovableDrive& drive : m_mounts.removableDrives())
        if (drive.mountPoint == root)
            return UDisksEject(m_config.bus, drive.source);
    return false;
}

bool LinuxPort::HasDiskService()
{
    return udisks::present(m_config.bus);
}

bool LinuxPort::OpenDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void LinuxPort::Notify(const QString& summary, const QString& body)
{
    // Without a session bus there is no desktop to show it: nothing to tell.
    (void)SendDesktopNotification(m_config.sessionBus, summary, body);
}
