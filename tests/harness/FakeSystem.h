#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/types.h>

// A fixture /proc and /sys: the mount table and the block devices that the port reads.
class FakeSystem {
public:
    explicit FakeSystem(const QString& root);

    QString procRoot() const { return m_root + QStringLiteral("/proc"); }
    QString sysRoot() const { return m_root + QStringLiteral("/sys"); }
    // The device nodes, empty unless a test puts one there, and udev's links below disk/.
    QString devRoot() const { return m_root + QStringLiteral("/dev"); }

    // A USB stick partition "name" (such as "sdb1") in USB port Slot, mounted at MountPoint.
    // Host is the SCSI host number the kernel gave it (another stick in the same port may get
    // another one), Lun the slot of a multi-slot card reader.
    void addUsbStick(const QByteArray& name, const QByteArray& slot, const QByteArray& mountPoint,
                     dev_t device, int host = 9, int lun = 0);
    // A memory card partition "name" (such as "mmcblk0p1") of the card with address Rca in
    // the MMC host at Host below /sys/devices (such as "platform/mmc_host/mmc0"); Type is the
    // card's type attribute ("SD", "MMC"), none when null. Mount it with addMount.
    void addMmcCard(const QByteArray& name, const QByteArray& host, const QByteArray& rca,
                    const QByteArray& type);
    // A block device at DevicePath below /sys/devices with the given removable flag of its
    // disk; Name is a partition of that disk when Partition is set.
    void addBlockDevice(const QByteArray& name, const QByteArray& devicePath, bool partition,
                        const QByteArray& removableFlag);
    // The size sysfs tells for the block device Name, in bytes.
    void setDeviceSize(const QByteArray& name, qint64 bytes);
    // udev's link DevRoot/disk/Kind/Name ("by-label", "by-uuid") to the node of the block
    // device Device ("sdb1"); Name as udev writes it (\x20 for a blank).
    void addDiskLink(const QByteArray& kind, const QByteArray& name, const QByteArray& device);
    // A mount table line.
    void addMount(const QByteArray& mountPoint, const QByteArray& source, const QByteArray& fsType,
                  dev_t device, const QByteArray& root = "/");
    // Moves the medium of Source to another mount point (a new medium in the same slot).
    void remount(const QByteArray& source, const QByteArray& mountPoint, dev_t device);
    void removeMount(const QByteArray& source);
    // Writes proc/self/mountinfo.
    void write() const;

private:
    struct Mount {
        QByteArray mountPoint, source, fsType, root;
        dev_t device;
    };
    QString m_root;
    QList<Mount> m_mounts;
};
