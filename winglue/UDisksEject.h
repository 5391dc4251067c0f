#pragma once
#include <QByteArray>
#include <QDBusConnection>

// Unmounts the file system on Device (such as /dev/sdb1) and ejects or powers off its
// drive through UDisks2 on Bus. False for anything that is not a removable drive and for
// every failure.
[[nodiscard]] bool UDisksEject(const QDBusConnection& bus, const QByteArray& device);
