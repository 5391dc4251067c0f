#include "tests/harness/ServiceStandIn.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {
// The socket is made in the given folder, apart from the user's session bus. The policy lets a
// helper own any name, including one that a desktop service normally has.
QByteArray busConfig(const QString& dir)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" + dir.toUtf8() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Qt keeps connections by name for the whole process, so each bus needs a new one:
// brindlemar-test-bus-1, then -2.
int g_connections = 0;

// The first line Process prints, waiting a few seconds at most for it.
QByteArray firstLine(QProcess& process)
{
    const QDeadlineTimer deadline(5000);
    // Waits in steps of 100 ms and stops early when the process ends. With no line the result is
    // empty, which both callers take as a failure.
    while (!process.canReadLine() && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}

void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Asks politely first and kills only after five seconds; the last wait collects the ended
    // process.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
}
}

QString HelperProgram(const QString& name)
{
    QString dir = qEnvironmentVariable("BRINDLEMAR_TEST_HELPERS");
    // A variable that is set but empty counts as unset, and the helpers are then looked for beside
    // the test program.
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + QLatin1Char('/') + name;
}

PrivateBus::PrivateBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(busConfig(m_dir.path())) < 0) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    file.close();
    // Keeps the daemon's error output out of the address line and available for the message below.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays the process started here, so end() reaches it.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString();
        return;
    }
    m_address = QString::fromUtf8(firstLine(m_daemon));
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ")
            + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return;
    }
    m_connection = QDBusConnection::connectToBus(
        m_address, QStringLiteral("brindlemar-test-bus-%1").arg(++g_connections));
    if (!m_connection.isConnected())
        m_error = QStringLiteral("cannot connect to the private bus: ") + m_connection.lastError().message();
}

PrivateBus::~PrivateBus()
{
    // The name is empty when the constructor gave up before connecting.
    if (!m_connection.name().isEmpty())
        QDBusConnection::disconnectFromBus(m_connection.name());
    end(m_daemon);
}

ServiceStandIn::ServiceStandIn(const PrivateBus& bus, QString program, QString service)
    : m_bus(bus), m_program(std::move(program)), m_service(std::move(service))
{
}

ServiceStandIn::~ServiceStandIn()
{
    stop();
}

bool ServiceStandIn::start(const QStringList& arguments)
{
    // The old helper must be gone before its log is removed and the name is claimed again.
    stop();
    QFile::remove(logFile());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(HelperProgram(m_program),
                    QStringList{QStringLiteral("--address"), m_bus.address(), QStringLiteral("--log"), logFile()}
                        + arguments);
    // A started process may not be serving yet, so this also waits for its "ready".
    return m_process.waitForStarted(5000) && firstLine(m_process) == "ready";
}

void ServiceStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    end(m_process);
    // The daemon drops the name when it sees the connection close.
    const QDeadlineTimer deadline(5000);
    // Without this wait, a start() that follows at once could find the name still taken. It gives
    // up after five seconds.
    while (m_bus.connection().interface()->isServiceRegistered(m_service) && !deadline.hasExpired())
        QThread::msleep(5);
}

QByteArrayList ServiceStandIn::logLines() const
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    // The newline at the end leaves an empty last piece: "a\nb\n" splits into three and leaves two
    // lines.
    lines.removeAll(QByteArray());
    return lines;
}
