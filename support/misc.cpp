/*
 * Refuses a window's closing through an event filter kept as its direct child, and ejects a medium
 * only when its root is a listed removable drive's mount point.
 */
#include "support/misc.h"
#include "winglue/Port.h"

#include <QEvent>
#include <QObject>

namespace {
// Eats close events of the window it watches.
class CloseRefuser : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

const QString kRefuserName = QStringLiteral("SysCloseRefuser");

QObject* refuserOf(const QObject* window)
{
    return window->findChild<QObject*>(kRefuserName, Qt::FindDirectChildrenOnly);
}
}

void EnableSysClose(QObject* window, bool enable)
{
    QObject* refuser = refuserOf(window);
    if (enable) {
        // Destroying a QObject also uninstalls it as an event filter, so the window closes again;
        // with no refuser this deletes null, which does nothing.
        delete refuser;
    } else if (!refuser) {
        refuser = new CloseRefuser(window);
        refuser->setObjectName(kRefuserName);
        window->installEventFilter(refuser);
    }
}

bool EjectMedia(Port& port, const QByteArray& root)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == root)
            return port.EjectMedia(root);
    return false;
}
