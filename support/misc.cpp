/*
 * Marks windows that refuse to close, and ejects media only from drives listed as removable.
 */
#include "support/misc.h"
#include "winglue/Port.h"

#include <QObject>
#include <QVariant>

namespace {
const char* const kCloseRefused = "brindlemarCloseRefused";
}

void EnableSysClose(QObject* window, bool enable)
{
    // An invalid QVariant removes the dynamic property, and a missing one reads as false, so
    // closing is enabled by default.
    window->setProperty(kCloseRefused, enable ? QVariant() : QVariant(true));
}

bool SysCloseEnabled(const QObject* window)
{
    return !window->property(kCloseRefused).toBool();
}

bool EjectMedia(Port& port, const QByteArray& root)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == root)
            return port.EjectMedia(root);
    return false;
}
