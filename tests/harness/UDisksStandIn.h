#pragma once
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The path of the test helper program Name (built from tests/Name.cpp).
QString HelperProgram(const QString& name);

// A private D-Bus bus of its own dbus-daemon, gone with this object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return m_connection.isConnected(); }
    // Why the bus did not start.
    const QString& error() const { return m_error; }
    const QString& address() const { return m_address; }
    // The test program's own connection to the bus.
    const QDBusConnection& connection() const { return m_connection; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QDBusConnection m_connection{QString()};
};

// The UDisks2 stand-in (tests/helper_udisks) serving on a private bus, and the actions it
// received, as "Unmount sdb1", "PowerOff sdb".
class UDisksStandIn {
public:
    explicit UDisksStandIn(const PrivateBus& bus);
    ~UDisksStandIn();

    // Serves Devices ("/dev/sdb1=stick", kinds as the helper takes them), with the methods
    // in Failing answering an error, and on the devices of Filesystems a file system not
    // mounted ("/dev/loop3=ext2,LABEL,/where/Mount/mounts/it"); false when it does not
    // come up.
    bool start(const QStringList& devices, const QStringList& failing = {},
               const QStringList& filesystems = {});
    // Ends it and waits until the bus has dropped its name.
    void stop();
    QStringList calls() const;

private:
    const PrivateBus& m_bus;
    QTemporaryDir m_dir;
    QProcess m_process;
};
