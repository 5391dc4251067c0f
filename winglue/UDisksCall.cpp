/*
 * Blocking D-Bus requests to UDisks2 over a connection the caller supplies. Everything but the
 * presence check goes through call(), which turns a closed connection, an error reply or a timeout
 * into nullopt. A device node is first resolved by blockObject() to an object path, and that path
 * is what properties() and act() are then given. No state is kept between requests.
 */
#include "winglue/UDisksCall.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusObjectPath>

namespace udisks {
namespace {
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}

bool present(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    const QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(kService).value())
        return true;
    // A service that is not running still counts when the bus can start it on demand.
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments, int timeoutMs,
                                    QString* errorName)
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    // A timeout lands here too, as Qt then returns an error message. ErrorName is left untouched
    // when the connection was already closed, so a caller that reads it should pass an empty
    // string.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (errorName)
            *errorName = reply.errorName();
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QList<QVariant>> act(const QDBusConnection& bus, const QString& path,
                                   const QString& interface, const QString& method,
                                   QString* errorName)
{
    // With this option an action that needs authentication fails instead of opening a prompt,
    // which could outlast the timeout.
    const QVariantMap options{{QStringLiteral("auth.no_user_interaction"), true}};
    return call(bus, path, interface, method, {options}, kActionTimeoutMs, errorName);
}

std::optional<QString> blockObject(const QDBusConnection& bus, const QByteArray& device)
{
    const QVariantMap request{{QStringLiteral("path"), QString::fromLocal8Bit(device)}};
    const auto reply = call(bus, kManagerPath, kManager, QStringLiteral("ResolveDevice"),
                            {request, QVariantMap()}, kLookupTimeoutMs);
    if (!reply || reply->isEmpty())
        return std::nullopt;
    // The array arrives still marshalled, so it needs qdbus_cast. When several objects match, the
    // first is taken.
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
    const QVariantMap map = qdbus_cast<QVariantMap>(reply->first());
    // An empty map counts as none, so a caller that gets a map has at least one property.
    if (map.isEmpty())
        return std::nullopt;
    return map;
}
}
