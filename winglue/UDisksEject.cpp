#include "winglue/UDisksEject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>
#include <optional>

namespace {
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The window waits for every call, so none may take long: lookups answer at once, while an
// unmount may first write back what is cached for the medium.
constexpr int kLookupTimeoutMs = 5000;
constexpr int kActionTimeoutMs = 20000;

// The options of every action: fail rather than wait for a password prompt.
QVariantMap actionOptions()
{
    return {{QStringLiteral("auth.no_user_interaction"), true}};
}

std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

bool act(const QDBusConnection& bus, const QString& path, const QString& interface,
         const QString& method)
{
    return call(bus, path, interface, method, {actionOptions()}, kActionTimeoutMs).has_value();
}

// The block object of a device node, or none.
std::optional<QString> blockObject(const QDBusConnection& bus, const QByteArray& device)
{
    const QVariantMap request{{QStringLiteral("path"), QString::fromLocal8Bit(device)}};
    const auto reply = call(bus, kManagerPath, kManager, QStringLiteral("ResolveDevice"),
                            {request, QVariantMap()}, kLookupTimeoutMs);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    const auto objects = qdbus_cast<QList<QDBusObjectPath>>(reply->first());
    if (objects.isEmpty())
        return std::nullopt;
    return objects.first().path();
}

std::optional<QVariantMap> properties(const QDBusConnection& bus, const QString& path,
                                      const QString& interface)
{
    const auto reply = call(bus, path, kProperties, QStringLiteral("GetAll"), {interface},
                            kLookupTimeoutMs);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    return qdbus_cast<QVariantMap>(reply->first());
}

// The drive object that holds a block object, or none (a loop device, an encrypted volume).
std::optional<QString> driveOf(const QDBusConnection& bus, const QString& block)
{
    const auto reply = call(bus, block, kProperties, QStringLiteral("Get"),
                            {kBlock, QStringLiteral("Drive")}, kLookupTimeoutMs);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    const QVariant value = reply->first().value<QDBusVariant>().variant();
    const QString drive = qdbus_cast<QDBusObjectPath>(value).path();
    if (drive.isEmpty() || drive == QLatin1String("/"))
        return std::nullopt;
    return drive;
}
}

bool UDisksEject(const QDBusConnection& bus, const QByteArray& device)
{
    if (!bus.isConnected())
        return false;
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
    if (!info->value(QStringLiteral("Removable")).toBool() || !(ejectable || canPowerOff))
        return false;

    if (!act(bus, *block, kFilesystem, QStringLiteral("Unmount")))
        return false;
    // A stick has no medium to eject: powering it off is what makes it safe to pull.
    if (ejectable && act(bus, *drive, kDrive, QStringLiteral("Eject")))
        return true;
    return canPowerOff && act(bus, *drive, kDrive, QStringLiteral("PowerOff"));
}
