// A stand-in for a desktop's notification service (org.freedesktop.Notifications).
//
//   helper_notifications --address BUS --log FILE
//
// Answers Notify, GetCapabilities and GetServerInformation. Every notification received is
// appended to FILE as one line of JSON with its app_name, app_icon, summary, body and the
// hint desktop-entry. Prints "ready" once the name is owned on the bus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class Notifications : public QDBusVirtualObject {
public:
    explicit Notifications(QString logFile) : m_log(std::move(logFile)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        bus.send(answer(message));
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& m)
    {
        if (m.path() != kPath || m.interface() != kInterface)
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
        const QList<QVariant> args = m.arguments();
        if (m.member() == QLatin1String("Notify") && m.signature() == QLatin1String("susssasa{sv}i")) {
            const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
            record(QJsonObject{
                {QStringLiteral("app_name"), args[0].toString()},
                {QStringLiteral("app_icon"), args[2].toString()},
                {QStringLiteral("summary"), args[3].toString()},
                {QStringLiteral("body"), args[4].toString()},
                {QStringLiteral("desktop-entry"), hints.value(QStringLiteral("desktop-entry")).toString()},
            });
            return m.createReply(QVariant::fromValue(uint(++m_lastId)));
        }
        if (m.member() == QLatin1String("GetCapabilities"))
            return m.createReply(QStringList{QStringLiteral("body")});
        if (m.member() == QLatin1String("GetServerInformation"))
            return m.createReply({QStringLiteral("stand-in"), QStringLiteral("tests"),
                                  QStringLiteral("1"), QStringLiteral("1.2")});
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                  m.member() + QLatin1Char(' ') + m.signature());
    }

    void record(const QJsonObject& notification)
    {
        QFile file(m_log);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(notification).toJson(QJsonDocument::Compact) + '\n');
    }

    QString m_log;
    int m_lastId = 0;
};

int fail(const char* why)
{
    std::fprintf(stderr, "helper_notifications: %s\n", why);
    return 2;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString address, logFile;
    while (args.size() >= 2) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--address"))
            address = value;
        else if (option == QLatin1String("--log"))
            logFile = value;
        else
            return fail("unknown option");
    }
    if (!args.isEmpty() || address.isEmpty() || logFile.isEmpty())
        return fail("usage: --address BUS --log FILE");

    Notifications notifications(logFile);
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("notifications"));
    if (!bus.isConnected())
        return fail("cannot connect to the bus");
    if (!bus.registerVirtualObject(kPath, &notifications))
        return fail("cannot register the object");
    if (!bus.registerService(kInterface))
        return fail("cannot own org.freedesktop.Notifications");
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
