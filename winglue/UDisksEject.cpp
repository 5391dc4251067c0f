/*
 * Takes a removable medium out of use through UDisks2, given its device node. The node leads to a
 * block object and that to its drive, whose properties decide whether to go on. Nothing is changed
 * until these lookups have succeeded.
 */
#include "winglue/UDisksEject.h"
#include "winglue/UDisksCall.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

using namespace udisks;

namespace {
// The drive object that holds a block object, or none (a loop device, an encrypted volume).
std::optional<QString> driveOf(const QDBusConnection& bus, const QString& block)
{
    const auto reply = call(bus, block, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("Get"), {kBlock, QStringLiteral("Drive")}, kLookupTimeoutMs);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    // Get wraps its result in a D-Bus variant, so the object path is unpacked in two steps.
    const QVariant value = reply->first().value<QDBusVariant>().variant();
    const QString drive = qdbus_cast<QDBusObjectPath>(value).path();
    // An object path cannot be empty on D-Bus, so "/" stands for no drive.
    if (drive.isEmpty() || drive == QLatin1String("/"))
        return std::nullopt;
    return drive;
}
}

bool UDisksEject(const QDBusConnection& bus, const QByteArray& device)
{
    const std::optional<QString> block = blockObject(bus, device);
    if (!block)
        return false;
    const std::optional<QString> drive = driveOf(bus, *block);
    if (!drive)
        return false;
    const std::optional<QVariantMap> info = properties(bus, *drive, kDrive);
    if (!info)
        return false;
    const bool ejectable = info->value(QStringLiteral("Ejectable")).toBool();
    const bool canPowerOff = info->value(QStringLiteral("CanPowerOff")).toBool();
    // A property missing from the map reads as false and so counts against the drive.
    if (!info->value(QStringLiteral("Removable")).toBool() || !(ejectable || canPowerOff))
        return false;

    // Unmounting comes first: if it fails, for instance because a file is open, the drive is left
    // alone.
    if (!act(bus, *block, kFilesystem, QStringLiteral("Unmount")))
        return false;
    // A stick has no medium to eject: powering it off is what makes it safe to pull.
    if (ejectable && act(bus, *drive, kDrive, QStringLiteral("Eject")))
        return true;
    // Also reached when Eject fails; false here leaves the file system unmounted.
    return canPowerOff && act(bus, *drive, kDrive, QStringLiteral("PowerOff"));
}
