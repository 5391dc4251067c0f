#include "support/DriveList.h"
#include "support/FileDir.h"

#include <sys/stat.h>

bool MediumMounted(const RemovableDrive& drive)
{
    struct stat st;
    if (drive.mountPoint.isEmpty() || stat(drive.mountPoint.constData(), &st) != 0)
        return false;
    return drive.fsDevice == 0 || st.st_dev == drive.fsDevice;
}

QString DriveRowText(const RemovableDrive& drive)
{
    if (!drive.mountPoint.isEmpty())
        return DisplayPath(drive.mountPoint);
    const QString device = DisplayPath(drive.source);
    return QStringLiteral("未ﾏｳﾝﾄ: ")
        + (drive.label.isEmpty() ? device : drive.label + QStringLiteral(" (") + device + QLatin1Char(')'));
}

std::optional<RemovableDrive> OnlyNewMedium(const QList<RemovableDrive>& before,
                                            const QList<RemovableDrive>& now,
                                            const QByteArray& chosenKey)
{
    std::optional<RemovableDrive> found;
    for (const RemovableDrive& drive : now) {
        if (drive.deviceKey == chosenKey || before.contains(drive))
            continue;
        if (found)
            return std::nullopt;
        found = drive;
    }
    return found;
}

std::optional<RemovableDrive> MountedMediumInSlot(Port& port, const QByteArray& key, QByteArrayList& tried)
{
    std::optional<RemovableDrive> now = port.DriveInSlot(key);
    if (now)
        return now;
    for (const RemovableDrive& medium : port.UnmountedMedia()) {
        if (medium.deviceKey != key || tried.contains(medium.source))
            continue;
        tried.append(medium.source);
        // Whether this mount or the desktop's own one won, the mount table tells.
        (void)port.MountMedium(medium.source);
        return port.DriveInSlot(key);
    }
    return std::nullopt;
}
