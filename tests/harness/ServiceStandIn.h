#pragma once
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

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

// A stand-in for a desktop service: a test helper program that owns the name Service on a
// private bus and writes what it receives to a log, one line each.
class ServiceStandIn {
public:
    ServiceStandIn(const PrivateBus& bus, QString program, QString service);
    ~ServiceStandIn();
    ServiceStandIn(const ServiceStandIn&) = delete;
    ServiceStandIn& operator=(const ServiceStandIn&) = delete;

    // Ends it and waits until the bus has dropped its name.
    void stop();

protected:
    // Starts the helper (again) with an empty log and Arguments after its bus and its log;
    // false when it does not come up.
    bool start(const QStringList& arguments);
    // The log's lines.
    QByteArrayList logLines() const;

private:
    QString logFile() const { return m_dir.filePath(QStringLiteral("log")); }

    const PrivateBus& m_bus;
    const QString m_program;
    const QString m_service;
    QTemporaryDir m_dir;
    QProcess m_process;
};

// A private bus with one stand-in on it, for the whole run of a test object: open() in
// initTestCase, the stand-in's stop() in cleanup.
template <class StandIn> class OnPrivateBus {
public:
    // Why it could not be opened, or empty.
    QString open()
    {
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->started())
            return QStringLiteral("no private D-Bus bus: ") + m_bus->error();
        m_standIn = std::make_unique<StandIn>(*m_bus);
        return {};
    }
    const QDBusConnection& bus() const { return m_bus->connection(); }
    StandIn* operator->() const { return m_standIn.get(); }

private:
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<StandIn> m_standIn; // ends before its bus
};
