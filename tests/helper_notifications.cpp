// A stand-in for a desktop's notification service (org.freedesktop.Notifications).
//
//   helper_notifications --address BUS --log FILE
//
// Answers Notify, GetCapabilities and GetServerInformation. Every notification received is
// appended to FILE as one line of JSON with its app_name, app_icon, summary, body and the
// hint desktop-entry. Prints "ready" once the name is owned on the bus.
#include "helper_service.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The base class sends back whatever answer() returns, so each path through it has to make a reply
// or an error. The state kept is the log's name and the last id handed out.
class Notifications : public helper::Answering {
public:
    explicit Notifications(QString logFile) : m_log(std::move(logFile)) {}

private:
    QDBusMessage answer(const QDBusMessage& m) override
    {
        if (m.path() != kPath || m.interface() != kInterface)
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), m.member());
        const QList<QVariant> args = m.arguments();
        // The signature is compared before the arguments are indexed: "susssasa{sv}i" means eight
        // of them, so args[6], the hints, is there and is a map. A Notify of another shape falls
        // through to the error at the end, which quotes the signature it came with.
        if (m.member() == QLatin1String("Notify") && m.signature() == QLatin1String("susssasa{sv}i")) {
            const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
            // A notification without the hint is logged with an empty desktop-entry.
            record(QJsonObject{
                {QStringLiteral("app_name"), args[0].toString()},
                {QStringLiteral("app_icon"), args[2].toString()},
                {QStringLiteral("summary"), args[3].toString()},
                {QStringLiteral("body"), args[4].toString()},
                {QStringLiteral("desktop-entry"), hints.value(QStringLiteral("desktop-entry")).toString()},
            });
            // Raised before use, so the first id is 1; the protocol has no id 0. The cast gives
            // the unsigned type that callers expect.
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
        // Compact JSON has no line breaks and a newline in the body is escaped as \n, so one
        // notification stays one line of the log.
        helper::Record(m_log, QJsonDocument(notification).toJson(QJsonDocument::Compact));
    }

    QString m_log;
    int m_lastId = 0;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    helper::g_name = "helper_notifications";
    // No further options are accepted, so anything but the two named makes the parse fail.
    const std::optional<helper::Options> options = helper::ParseOptions(app.arguments().mid(1), {});
    if (!options)
        return helper::Fail("usage: --address BUS --log FILE");
    Notifications notifications(options->log);
    return helper::Serve(options->address, &notifications, kPath, QDBusConnection::SingleNode, kInterface);
}
