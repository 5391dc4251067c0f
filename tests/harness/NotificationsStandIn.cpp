/*
 * Runs the notification helper through ServiceStandIn and turns its log, one JSON object a line,
 * into ReceivedNotification values in the same order.
 */
#include "tests/harness/NotificationsStandIn.h"

#include <QJsonDocument>
#include <QJsonObject>

NotificationsStandIn::NotificationsStandIn(const PrivateBus& bus)
    : ServiceStandIn(bus, QStringLiteral("helper_notifications"), QStringLiteral("org.freedesktop.Notifications"))
{
}

QList<ReceivedNotification> NotificationsStandIn::received() const
{
    QList<ReceivedNotification> out;
    for (const QByteArray& line : logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // A missing key gives an empty string, and a line that does not parse still gives an
        // entry.
        out.append({o.value(QStringLiteral("app_name")).toString(), o.value(QStringLiteral("app_icon")).toString(),
                    o.value(QStringLiteral("summary")).toString(), o.value(QStringLiteral("body")).toString(),
                    o.value(QStringLiteral("desktop-entry")).toString()});
    }
    return out;
}
