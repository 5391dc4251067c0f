/*
 * Sends one Notify call over D-Bus without waiting for the reply, so true means queued and not
 * shown.
 */
#include "winglue/DesktopNotification.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

bool SendDesktopNotification(const QDBusConnection& bus, const QString& summary,
                             const QString& body)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    // The explicit types fix the D-Bus signature. Zero replaces no earlier notification, and -1
    // leaves the display time to the server.
    message.setArguments({kNotificationApp, uint(0), kDesktopEntry, summary, body, QStringList(),
                          hints, int(-1)});
    return bus.send(message);
}
