#pragma once
#include <QByteArray>

class QObject;
class Port;

// Enables or refuses closing Window (close box, window menu, Alt+F4). The window's close
// handler asks SysCloseEnabled, and refuses the close (telling the user why) while it is not.
void EnableSysClose(QObject* window, bool enable);
bool SysCloseEnabled(const QObject* window);
// Ejects the medium of the removable drive mounted at Root; never anything else.
[[nodiscard]] bool EjectMedia(Port& port, const QByteArray& root);
