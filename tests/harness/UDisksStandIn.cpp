/*
 * Turns lists of devices, failures, file systems and names into repeated options for the helper,
 * and gives the lines of its log back as text, one for each action received.
 */
#include "tests/harness/UDisksStandIn.h"

UDisksStandIn::UDisksStandIn(const PrivateBus& bus)
    : ServiceStandIn(bus, QStringLiteral("helper_udisks"), QStringLiteral("org.freedesktop.UDisks2"))
{
}

bool UDisksStandIn::start(const QStringList& devices, const QStringList& failing,
                          const QStringList& filesystems, const QStringList& names)
{
    QStringList args;
    // Two devices give "--device A --device B", as the helper's parser reads its arguments in
    // pairs.
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    for (const QString& f : failing)
        args << QStringLiteral("--fail") << f;
    for (const QString& f : filesystems)
        args << QStringLiteral("--filesystem") << f;
    for (const QString& n : names)
        args << QStringLiteral("--names") << n;
    return ServiceStandIn::start(args);
}

QStringList UDisksStandIn::calls() const
{
    QStringList calls;
    for (const QByteArray& line : logLines())
        calls.append(QString::fromUtf8(line));
    return calls;
}
