#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Calls to the UDisks2 service, each waited for, none asking the user anything.
namespace udisks {
inline const QString kService = QStringLiteral("org.freedesktop.UDisks2");
inline const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// The window waits for every call, so none may take long: lookups answer at once, while an
// action may first write back what is cached for the medium, or read its file system.
constexpr int kLookupTimeoutMs = 5000;
constexpr int kActionTimeoutMs = 20000;

// Whether UDisks2 answers on Bus: running, or started by the bus when called.
bool present(const QDBusConnection& bus);
// The reply's arguments, or none when the call failed (and then ErrorName, when given, is
// told the error's D-Bus name).
std::optional<QList<QVariant>> call(const QDBusConnection& bus, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments, int timeoutMs,
                                    QString* errorName = nullptr);
// Calls an action (Unmount, Mount, Eject, PowerOff) that must not wait for a password prompt.
std::optional<QList<QVariant>> act(const QDBusConnection& bus, const QString& path,
                                   const QString& interface, const QString& method,
                                   QString* errorName = nullptr);
// The block object of a device node, or none.
std::optional<QString> blockObject(const QDBusConnection& bus, const QByteArray& device);
// The properties of one interface of an object, or none when it has not that interface.
std::optional<QVariantMap> properties(const QDBusConnection& bus, const QString& path,
                                      const QString& interface);
}
