#pragma once
#include "winglue/Port.h"

// Reading the mount table and sysfs: which mounted file systems are removable media.

struct MountEntry {
    QByteArray mountPoint; // unescaped
    QByteArray root;       // the mounted subtree; "/" unless a bind mount
    QByteArray fsType;
    QByteArray source;
    dev_t device = 0;
    QByteArray options;      // the mount's own ("rw,nosuid,relatime")
    QByteArray superOptions; // the file system's ("rw,errors=continue"); FUSE's own for a FUSE one
};

// Whether FsType (as the mount table names it) is FAT, in the kernel or behind FUSE.
bool IsFatFileSystem(const QByteArray& fsType);
// Parses /proc/self/mountinfo text; odd lines are skipped.
QList<MountEntry> ParseMountInfo(const QByteArray& text);
// Undoes the octal escapes (\040 for a blank) of a mount table field.
QByteArray UnescapeMountField(const QByteArray& field);

// The removable volumes of a mount table, judged by a sysfs tree at SysRoot.
class MountTable {
public:
    MountTable(QString procRoot, QString sysRoot);
    QList<RemovableDrive> removableDrives() const;
    // The removable block devices that nothing is mounted from, each with its slot and size
    // (and no mount point); whether one holds a file system, sysfs does not tell.
    QList<RemovableDrive> unmountedRemovableDevices() const;
    // What is mounted at MountPoint now, on top of whatever lies beneath it; none when nothing is.
    std::optional<MountEntry> mountedAt(const QByteArray& mountPoint) const;

private:
    QList<MountEntry> mounts() const;
    // The size in bytes of the block device Name ("sdb1") as sysfs tells it.
    std::optional<qint64> partitionSize(const QString& name) const;
    // The slot of the block device Source ("/dev/sdb1") when it is a removable medium.
    std::optional<QByteArray> removableSlot(const QByteArray& source, const QByteArray& fsType) const;
    QString m_procRoot;
    QString m_sysRoot;
};
