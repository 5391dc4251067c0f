#include "support/DriveList.h"
#include "support/FileDir.h"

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
