#pragma once
#include <QDBusConnection>
#include <QString>

// The application's name, and its icon and desktop entry as the desktop knows them (the
// basename of its desktop file).
inline const QString kNotificationApp = QStringLiteral("Brindlemar");
inline const QString kDesktopEntry = QStringLiteral("io.github.brindlemar.Brindlemar");

// Sends Notify of org.freedesktop.Notifications on Bus and returns at once: the reply is
// not awaited, so a bus without a notification service costs nothing. False when the
// message could not be sent (no bus).
[[nodiscard]] bool SendDesktopNotification(const QDBusConnection& bus, const QString& summary,
                             const QString& body);
