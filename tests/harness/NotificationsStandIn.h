#pragma once
#include "tests/harness/UDisksStandIn.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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
class NotificationsStandIn {
public:
    explicit NotificationsStandIn(const PrivateBus& bus);
    ~NotificationsStandIn();

    // False when it does not come up.
    bool start();
    // Ends it and waits until the bus has dropped its name.
    void stop();
    QList<ReceivedNotification> received() const;

private:
    const PrivateBus& m_bus;
    QTemporaryDir m_dir;
    QProcess m_process;
};
