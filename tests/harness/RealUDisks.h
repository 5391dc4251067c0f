#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

// The real UDisks2 with what it needs, started in the test's mount namespace over a /run of
// its own: a system bus, udevd (which hears every block device of the machine: a test that
// starts it holds the CTest resource lock "udevd") and udisksd. Ended by their process ids.
// What they write in the machine's folders lands in folders of the namespace's own: udevd's
// links below /dev (left there, they would name later media on the same loop devices after
// these) and the mount points UDisks2 makes below /media.
class RealUDisks {
public:
    RealUDisks() = default;
    RealUDisks(const RealUDisks&) = delete;
    RealUDisks& operator=(const RealUDisks&) = delete;
    ~RealUDisks();
    // False when any of them could not be started.
    bool start();
    // The system bus on which UDisks2 answers.
    QDBusConnection bus() const { return m_connection; }
    // UDisks2 learns of a device from udev's events: it serves a new one once they are handled.
    static bool settle();

private:
    qint64 m_bus = 0;
    qint64 m_udisks = 0;
    bool m_udevd = false;
    QList<QByteArray> m_ownFolders;     // mounted over
    QList<QByteArray> m_madeInMachine;  // made in the machine's folders, to go again
    QDBusConnection m_connection{QStringLiteral("no bus yet")};
};
