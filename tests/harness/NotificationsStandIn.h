#pragma once
#include "tests/harness/ServiceStandIn.h"

#include <QList>
#include <QString>

// One notification as the service received it.
struct ReceivedNotification {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QString desktopEntry;
};

// The notification service stand-in (tests/helper_notifications) serving on a private bus,
// and the notifications it received, in order.
class NotificationsStandIn : public ServiceStandIn {
public:
    explicit NotificationsStandIn(const PrivateBus& bus);

    // False when it does not come up.
    bool start() { return ServiceStandIn::start({}); }
    QList<ReceivedNotification> received() const;
};
