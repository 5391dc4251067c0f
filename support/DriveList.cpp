/*
 * Answers questions about the drives offered as destinations: whether a medium is still mounted,
 * how its row reads, and which drive got a new one. OnlyNewMedium compares two lists taken by the
 * caller, while MountedMediumInSlot asks the Port and may mount a medium itself.
 */
#include "support/DriveList.h"
#include "support/FileDir.h"
#include "support/RunSummary.h"

#include <QStringList>

#include <sys/stat.h>

bool MediumMounted(const RemovableDrive& drive)
{
    struct stat st;
    if (drive.mountPoint.isEmpty() || stat(drive.mountPoint.constData(), &st) != 0)
        return false;
    // A device of 0 leaves nothing to compare, so a mount point that can be reached is enough.
    return drive.fsDevice == 0 || st.st_dev == drive.fsDevice;
}

QString DriveRowText(const RemovableDrive& drive)
{
    const QString where = drive.mountPoint.isEmpty() ? QStringLiteral("未ﾏｳﾝﾄ: ") + DisplayPath(drive.source)
                                                     : DisplayPath(drive.mountPoint);
    QStringList about;
    if (!drive.label.isEmpty())
        about.append(drive.label);
    if (drive.size)
        about.append(ReadableBytes(*drive.size));
    return about.isEmpty() ? where : where + QStringLiteral(" (") + about.join(QStringLiteral(", ")) + QLatin1Char(')');
}

std::optional<RemovableDrive> OnlyNewMedium(const QList<RemovableDrive>& before,
                                            const QList<RemovableDrive>& now,
                                            const QByteArray& chosenKey)
{
    std::optional<RemovableDrive> found;
    for (const RemovableDrive& drive : now) {
        if (drive.deviceKey == chosenKey || before.contains(drive))
            continue;
        // A second candidate makes the choice ambiguous, so none is returned.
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
        // Noted before the mount is tried, so a medium that fails to mount is not tried again on a
        // later call with the same list.
        tried.append(medium.source);
        // Whether this mount or the desktop's own one won, the mount table tells.
        (void)port.MountMedium(medium.source);
        return port.DriveInSlot(key);
    }
    return std::nullopt;
}
