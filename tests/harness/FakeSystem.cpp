/*
 * Builds a small tree of proc, sys and dev folders under a root, laid out like the kernel's and
 * udev's. Block devices become folders below sys/devices with a link in sys/class/block, while
 * mounts are kept in a list from which the whole mountinfo file is rewritten after each change. A
 * device and its mount are separate entries; addUsbStick makes both, addMmcCard only the device.
 */
#include "tests/harness/FakeSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <sys/sysmacros.h>

namespace {
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// Mountinfo separates fields by blanks, so blank, tab, line feed and backslash are written as a
// backslash and three octal digits: a blank (32) becomes \040.
QByteArray escape(const QByteArray& field)
{
    QByteArray out;
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}
}

FakeSystem::FakeSystem(const QString& root) : m_root(root)
{
    QDir().mkpath(sysRoot() + QStringLiteral("/class/block"));
    QDir().mkpath(devRoot());
    write();
}

void FakeSystem::addBlockDevice(const QByteArray& name, const QByteArray& devicePath,
                                bool partition, const QByteArray& removableFlag)
{
    const QString devices = sysRoot() + QStringLiteral("/devices/") + QFile::decodeName(devicePath);
    QString node;
    if (partition) {
        // sdb1 is a partition of sdb, mmcblk0p1 of mmcblk0.
        QByteArray disk = name;
        // "sdb1" loses its digits and gives "sdb". "mmcblk0p1" first gives "mmcblk0p"; the "p"
        // goes too because a digit stands before it, leaving "mmcblk0".
        while (!disk.isEmpty() && std::isdigit(static_cast<unsigned char>(disk.back())))
            disk.chop(1);
        if (disk.size() > 1 && disk.back() == 'p' && std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2])))
            disk.chop(1);
        const QString diskDir = devices + QStringLiteral("/block/") + QFile::decodeName(disk);
        // A null flag leaves the attribute file out altogether, which differs from a flag of "0".
        if (!removableFlag.isNull())
            writeText(diskDir + QStringLiteral("/removable"), removableFlag + '\n');
        node = diskDir + QLatin1Char('/') + QFile::decodeName(name);
        QByteArray number = name.mid(disk.size());
        if (number.startsWith('p'))
            number.remove(0, 1);
        writeText(node + QStringLiteral("/partition"), number + '\n');
    } else {
        node = devices + QStringLiteral("/block/") + QFile::decodeName(name);
        QDir().mkpath(node);
        if (!removableFlag.isNull())
            writeText(node + QStringLiteral("/removable"), removableFlag + '\n');
    }
    const QString link = sysRoot() + QStringLiteral("/class/block/") + QFile::decodeName(name);
    // QFile::link does not replace an existing file, so an earlier link of this name has to go
    // first when a device is added again at another path.
    QFile::remove(link);
    QFile::link(node, link);
}

// Writes through the class/block link, so the device must have been added before. Sysfs counts in
// 512-byte sectors: 1 MiB is written as 2048.
void FakeSystem::setDeviceSize(const QByteArray& name, qint64 bytes)
{
    writeText(sysRoot() + QStringLiteral("/class/block/") + QFile::decodeName(name) + QStringLiteral("/size"),
              QByteArray::number(bytes / 512) + '\n');
}

void FakeSystem::addDiskLink(const QByteArray& kind, const QByteArray& name, const QByteArray& device)
{
    const QString folder = devRoot() + QStringLiteral("/disk/") + QFile::decodeName(kind);
    QDir().mkpath(folder);
    // The target is relative to disk/Kind, so "../../sdb1" leads to sdb1 directly under the dev
    // root, whether or not a node exists there.
    QFile::link(QStringLiteral("../../") + QFile::decodeName(device), folder + QLatin1Char('/') + QFile::decodeName(name));
}

void FakeSystem::addUsbStick(const QByteArray& name, const QByteArray& slot,
                             const QByteArray& mountPoint, dev_t device, int host, int lun)
{
    const QByteArray h = QByteArray::number(host);
    // With host 9 and lun 1 the path ends in host9/target9:0:0/9:0:0:1, so sticks in one slot
    // differ by host number and card reader slots by the last figure.
    addBlockDevice(name, "pci0000:00/0000:00:14.0/" + slot + "/host" + h + "/target" + h + ":0:0/" + h
                       + ":0:0:" + QByteArray::number(lun),
                   true, "1");
    addMount(mountPoint, "/dev/" + name, "vfat", device);
}

void FakeSystem::addMmcCard(const QByteArray& name, const QByteArray& host, const QByteArray& rca,
                            const QByteArray& type)
{
    // Host "platform/mmc_host/mmc0" with rca "0001" gives "platform/mmc_host/mmc0/mmc0:0001"; the
    // type file lies in that card folder, beside "block".
    const QByteArray card = host + '/' + host.mid(host.lastIndexOf('/') + 1) + ':' + rca;
    addBlockDevice(name, card, true, QByteArray());
    if (!type.isNull())
        writeText(sysRoot() + QStringLiteral("/devices/") + QFile::decodeName(card) + QStringLiteral("/type"),
                  type + '\n');
}

void FakeSystem::addMount(const QByteArray& mountPoint, const QByteArray& source,
                          const QByteArray& fsType, dev_t device, const QByteArray& root)
{
    m_mounts.append({mountPoint, source, fsType, root, device});
    write();
}

void FakeSystem::remount(const QByteArray& source, const QByteArray& mountPoint, dev_t device)
{
    // Changes the entry in place, so the line keeps its position and number in the table.
    for (Mount& m : m_mounts)
        if (m.source == source) {
            m.mountPoint = mountPoint;
            m.device = device;
        }
    write();
}

void FakeSystem::removeMount(const QByteArray& source)
{
    m_mounts.removeIf([&](const Mount& m) { return m.source == source; });
    write();
}

void FakeSystem::write() const
{
    // The table starts with a fixed proc line, so it is not empty even without mounts. Numbers run
    // from 100 in list order, and removing a mount renumbers those after it.
    QByteArray text = "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n";
    int id = 100;
    for (const Mount& m : m_mounts) {
        text += QByteArray::number(id++) + " 1 " + QByteArray::number(major(m.device)) + ':'
            + QByteArray::number(minor(m.device)) + ' ' + escape(m.root) + ' ' + escape(m.mountPoint)
            + " rw,relatime shared:1 - " + m.fsType + ' ' + escape(m.source) + " rw\n";
    }
    writeText(procRoot() + QStringLiteral("/self/mountinfo"), text);
}
