#pragma once
#include <QByteArray>

class QObject;
class Port;

// Enables or refuses closing Window (close box, window menu, Alt+F4): a refused window eats
// its close events.
void EnableSysClose(QObject* window, bool enable);
// Ejects the medium of the removable drive mounted at Root; never anything else.
[[nodiscard]] bool EjectMedia(Port& port, const QByteArray& root);
