#include "winglue/MountTable.h"
#include "winglue/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <sys/sysmacros.h>

QByteArray UnescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits[0] >= '0' && digits[0] <= '3';
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

QList<MountEntry> ParseMountInfo(const QByteArray& text)
{
    // The kernel escapes blank, tab, newline and backslash in its fields and writes every
    // other byte as it is, so fields are split on single blanks and nothing is trimmed.
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const qsizetype dash = f.indexOf("-", 6);
        if (dash < 6 || dash + 2 >= f.size())
            continue;
        const QList<QByteArray> mm = f[2].split(':');
        bool okMajor = false, okMinor = false;
        const unsigned major = mm.value(0).toUInt(&okMajor);
        const unsigned minor = mm.value(1).toUInt(&okMinor);
        if (mm.size() != 2 || !okMajor || !okMinor)
            continue;
        entries.append({UnescapeMountField(f[4]), UnescapeMountField(f[3]), f[dash + 1],
                        UnescapeMountField(f[dash + 2]), makedev(major, minor), f[5],
                        f.value(dash + 3)});
    }
    return entries;
}

MountTable::MountTable(QString procRoot, QString sysRoot)
    : m_procRoot(std::move(procRoot)), m_sysRoot(std::move(sysRoot))
{
}

namespace {
QByteArray attribute(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

bool flagSet(const QString& file) { return attribute(file) == "1"; }

// The hardware port of a device path (the part above "/block/"), the same for every medium
// put in it: for a memory card its MMC host, as the card's address changes from card to
// card; for USB storage the USB interface above the SCSI host, whose number changes from
// stick to stick, plus the channel, target and LUN that tell the slots of a card reader
// apart. None for a device that sits on no such port.
std::optional<QString> hardwarePort(const QString& parent)
{
    static const QRegularExpression mmc(QStringLiteral("^(.*/mmc_host/mmc\\d+)(/|$)"));
    static const QRegularExpression usb(QStringLiteral(
        "^(.*/usb[^/]*/.*)/host\\d+/target\\d+:\\d+:\\d+/\\d+:(\\d+:\\d+:\\d+)$"));
    if (const QRegularExpressionMatch m = mmc.match(parent); m.hasMatch())
        return m.captured(1);
    if (const QRegularExpressionMatch m = usb.match(parent); m.hasMatch())
        return m.captured(1) + QStringLiteral("/scsi") + m.captured(2);
    return std::nullopt;
}
}

std::optional<QByteArray> MountTable::removableSlot(const QByteArray& source,
                                                    const QByteArray& fsType) const
{
    // Optical drives report removable media too, but they are CD-ROM drives.
    if (!source.startsWith("/dev/") || source.startsWith("/dev/sr") || fsType == "iso9660"
        || fsType == "udf")
        return std::nullopt;
    const QString name = QFile::decodeName(source.mid(5));
    if (name.contains(QLatin1Char('/')) || name.isEmpty())
        return std::nullopt;
    const QString device =
        QFileInfo(m_sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    const qsizetype block = device.indexOf(QLatin1String("/block/"));
    const QString parent = block < 0 ? device : device.left(block);
    // On the MMC bus sit SD cards and built-in eMMC alike; the card's type tells them apart.
    // Elsewhere the partition's own flag, or that of the disk it is a partition of, or USB.
    const bool partition = QFileInfo::exists(device + QStringLiteral("/partition"));
    const QString disk = partition ? QFileInfo(device).path() : device;
    const bool removable = parent.contains(QLatin1String("/mmc_host/"))
        ? attribute(parent + QStringLiteral("/type")) == "SD"
        : flagSet(device + QStringLiteral("/removable"))
            || (partition && flagSet(disk + QStringLiteral("/removable")))
            || device.contains(QLatin1String("/usb"));
    if (!removable)
        return std::nullopt;
    QByteArray number = attribute(device + QStringLiteral("/partition"));
    if (number.isEmpty())
        number = "0";
    // A device on no hardware port (a loop device, anything virtual) is a slot of its own.
    return QFile::encodeName(hardwarePort(parent).value_or(disk)) + '#' + number;
}

std::optional<qint64> MountTable::partitionSize(const QString& name) const
{
    // sysfs counts 512-byte sectors, whatever the device's own sector size.
    bool ok = false;
    const qint64 sectors = attribute(m_sysRoot + QStringLiteral("/class/block/") + name + QStringLiteral("/size")).toLongLong(&ok);
    if (!ok || sectors <= 0)
        return std::nullopt;
    return sectors * 512;
}

QList<MountEntry> MountTable::mounts() const
{
    QFile file(m_procRoot + QStringLiteral("/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrindlemar) << "the mount table" << file.fileName() << "cannot be read:" << file.errorString();
        return {};
    }
    return ParseMountInfo(file.readAll());
}

bool IsFatFileSystem(const QByteArray& fsType)
{
    return fsType == "vfat" || fsType == "msdos" || fsType == "fuse.fusefat";
}

QList<RemovableDrive> MountTable::removableDrives() const
{
    QList<RemovableDrive> drives;
    for (const MountEntry& entry : mounts()) {
        // Bind mounts show a subtree; "/" is the running system, whatever its disk.
        if (entry.root != "/" || entry.mountPoint == "/")
            continue;
        const auto slot = removableSlot(entry.source, entry.fsType);
        if (!slot)
            continue;
        const bool known = std::any_of(drives.begin(), drives.end(), [&](const RemovableDrive& d) {
            return d.source == entry.source;
        });
        if (known)
            continue;
        RemovableDrive drive;
        drive.mountPoint = entry.mountPoint;
        drive.deviceKey = *slot;
        drive.source = entry.source;
        drive.fsDevice = entry.device;
        drive.fsType = entry.fsType;
        drives.append(drive);
    }
    std::sort(drives.begin(), drives.end(), [](const RemovableDrive& a, const RemovableDrive& b) {
        return a.mountPoint < b.mountPoint;
    });
    return drives;
}

QList<RemovableDrive> MountTable::unmountedRemovableDevices() const
{
    QSet<QByteArray> mounted;
    for (const MountEntry& entry : mounts())
        mounted.insert(entry.source);
    QList<RemovableDrive> devices;
    const QStringList names = QDir(m_sysRoot + QStringLiteral("/class/block"))
                                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QByteArray source = "/dev/" + QFile::encodeName(name);
        if (mounted.contains(source))
            continue;
        const auto slot = removableSlot(source, QByteArray());
        if (!slot)
            continue;
        RemovableDrive device;
        device.deviceKey = *slot;
        device.source = source;
        device.size = partitionSize(name);
        devices.append(device);
    }
    return devices;
}

std::optional<MountEntry> MountTable::mountedAt(const QByteArray& mountPoint) const
{
    // The table lists mounts in the order they were made: the last one there hides the others.
    const QList<MountEntry> entries = mounts();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->mountPoint == mountPoint)
            return *entry;
    return std::nullopt;
}
