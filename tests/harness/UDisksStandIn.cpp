#include "tests/harness/UDisksStandIn.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {
const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");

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

int g_connections = 0;
}

QString HelperProgram(const QString& name)
{
    QString dir = qEnvironmentVariable("BRINDLEMAR_TEST_HELPERS");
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
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_daemon.errorString();
        return;
    }
    const QDeadlineTimer deadline(5000);
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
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
    if (!m_connection.name().isEmpty())
        QDBusConnection::disconnectFromBus(m_connection.name());
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

UDisksStandIn::UDisksStandIn(const PrivateBus& bus) : m_bus(bus) {}

UDisksStandIn::~UDisksStandIn()
{
    stop();
}

bool UDisksStandIn::start(const QStringList& devices, const QStringList& failing,
                          const QStringList& filesystems)
{
    stop();
    QFile::remove(m_dir.filePath(QStringLiteral("calls")));
    QStringList args{QStringLiteral("--address"), m_bus.address(), QStringLiteral("--log"),
                     m_dir.filePath(QStringLiteral("calls"))};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    for (const QString& f : failing)
        args << QStringLiteral("--fail") << f;
    for (const QString& f : filesystems)
        args << QStringLiteral("--filesystem") << f;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(HelperProgram(QStringLiteral("helper_udisks")), args);
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    return m_process.readLine().trimmed() == "ready";
}

void UDisksStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
    // The daemon drops the name when it sees the connection close.
    const QDeadlineTimer deadline(5000);
    while (m_bus.connection().interface()->isServiceRegistered(kUDisks) && !deadline.hasExpired())
        QThread::msleep(5);
}

QStringList UDisksStandIn::calls() const
{
    QFile file(m_dir.filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
