#pragma once
// What the stand-ins for the desktop's D-Bus services share: their options, their log, and
// serving one name on the test's private bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace helper {
// The program's name in its messages.
inline const char* g_name = "helper";

inline int Fail(const char* why)
{
    std::fprintf(stderr, "%s: %s\n", g_name, why);
    return 2;
}

// "--address BUS --log FILE" and the options in Others, each "--option value"; none when
// an option is unknown, a value is missing, or the bus or the log is not given.
struct Options {
    QString address;
    QString log;
    QMap<QString, QStringList> others; // the values of each, in the order given
};
inline std::optional<Options> ParseOptions(QStringList args, const QStringList& others)
{
    Options options;
    while (args.size() >= 2) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--address"))
            options.address = value;
        else if (option == QLatin1String("--log"))
            options.log = value;
        else if (others.contains(option))
            options.others[option].append(value);
        else
            return std::nullopt;
    }
    if (!args.isEmpty() || options.address.isEmpty() || options.log.isEmpty())
        return std::nullopt;
    return options;
}

// A service's objects: every message gets the reply answer() makes.
class Answering : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        bus.send(answer(message));
        return true;
    }

protected:
    virtual QDBusMessage answer(const QDBusMessage& message) = 0;
};

// Appends one line to the log.
inline void Record(const QString& log, const QByteArray& line)
{
    QFile file(log);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

// Serves Object at Path and below (Option) under the name Service on the bus at Address;
// prints "ready" once the name is owned, then runs until terminated.
inline int Serve(const QString& address, QDBusVirtualObject* object, const QString& path,
                 QDBusConnection::VirtualObjectRegisterOption option, const QString& service)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, QLatin1String(g_name));
    if (!bus.isConnected())
        return Fail("cannot connect to the bus");
    if (!bus.registerVirtualObject(path, object, option))
        return Fail("cannot register the objects");
    if (!bus.registerService(service))
        return Fail("cannot own the service's name");
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
}
