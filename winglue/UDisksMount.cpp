/*
 * Looks up, mounts and unmounts the file system on a device node. Each function resolves the node
 * to its block object afresh, so no path is held between calls, and each ends early when that
 * lookup fails.
 */
#include "winglue/UDisksMount.h"
#include "winglue/UDisksCall.h"

#include <QDBusArgument>

using namespace udisks;

std::optional<UDisksFilesystem> UDisksFilesystemOn(const QDBusConnection& bus, const QByteArray& device)
{
    const std::optional<QString> block = blockObject(bus, device);
    if (!block)
        return std::nullopt;
    const std::optional<QVariantMap> filesystem = properties(bus, *block, kFilesystem);
    const std::optional<QVariantMap> info = properties(bus, *block, kBlock);
    if (!filesystem || !filesystem->contains(QStringLiteral("MountPoints")) || !info
        || info->value(QStringLiteral("HintIgnore")).toBool())
        return std::nullopt;
    // One entry per place it is mounted: an empty list means not mounted, two entries still give
    // just true.
    const auto mountPoints = qdbus_cast<QByteArrayList>(filesystem->value(QStringLiteral("MountPoints")));
    return UDisksFilesystem{info->value(QStringLiteral("IdLabel")).toString(),
                            info->value(QStringLiteral("IdUUID")).toString(),
                            info->value(QStringLiteral("IdType")).toString(), !mountPoints.isEmpty()};
}

bool UDisksMount(const QDBusConnection& bus, const QByteArray& device)
{
    const std::optional<QString> block = blockObject(bus, device);
    return block && act(bus, *block, kFilesystem, QStringLiteral("Mount"));
}

UnmountOutcome UDisksUnmount(const QDBusConnection& bus, const QByteArray& device)
{
    const std::optional<QString> block = blockObject(bus, device);
    QString error;
    // Success is the optional being set, even if its argument list is empty.
    if (block && act(bus, *block, kFilesystem, QStringLiteral("Unmount"), &error))
        return UnmountOutcome::Unmounted;
    // The error is still empty when no block object was found or the connection was closed, and
    // that gives Refused.
    return error == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy") ? UnmountOutcome::Busy
                                                                              : UnmountOutcome::Refused;
}
