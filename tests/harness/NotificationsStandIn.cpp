#include "tests/harness/NotificationsStandIn.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

NotificationsStandIn::NotificationsStandIn(const PrivateBus& bus) : m_bus(bus) {}

NotificationsStandIn::~NotificationsStandIn()
{
    stop();
}

bool NotificationsStandIn::start()
{
    stop();
    const QString log = m_dir.filePath(QStringLiteral("received"));
    QFile::remove(log);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(HelperProgram(QStringLiteral("helper_notifications")),
                    {QStringLiteral("--address"), m_bus.address(), QStringLiteral("--log"), log});
    if (!m_process.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(5000);
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    return m_process.readLine().trimmed() == "ready";
}

void NotificationsStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
    const QDeadlineTimer deadline(5000);
    while (m_bus.connection().interface()->isServiceRegistered(kService) && !deadline.hasExpired())
        QThread::msleep(5);
}

QList<ReceivedNotification> NotificationsStandIn::received() const
{
    QFile file(m_dir.filePath(QStringLiteral("received")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<ReceivedNotification> out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        out.append({o.value(QStringLiteral("app_name")).toString(), o.value(QStringLiteral("app_icon")).toString(),
                    o.value(QStringLiteral("summary")).toString(), o.value(QStringLiteral("body")).toString(),
                    o.value(QStringLiteral("desktop-entry")).toString()});
    }
    return out;
}
