#pragma once
#include <QByteArray>

class QWidget;
class Port;

// Enables or refuses closing Window (close box, window menu, Alt+F4).
void EnableSysClose(QWidget* window, bool enable);
// Ejects the medium of the removable drive mounted at Root; never anything else.
bool EjectMedia(Port& port, const QByteArray& root);
