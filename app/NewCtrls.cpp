/*
 * Turns a drop of local files on a watched widget into one OnFileDrop signal. An event filter on
 * FHookedWnd answers drag and drop events itself, and HandleDrop collects the names. The
 * constructor hooks nothing: setControl must be called once, even with null, before drops arrive.
 */
#include "app/NewCtrls.h"
#include "winglue/Logging.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <stdexcept>

namespace {
bool hasLocalFiles(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
}

TFileDrop::TFileDrop(QWidget* owner) : QObject(owner) {}

TFileDrop::~TFileDrop()
{
    DetachWindow();
}

void TFileDrop::setAccept(bool value)
{
    if (value == FAccept)
        return;
    FAccept = value;
    // Before a window is hooked the value is only stored; AttachWindow applies it later.
    if (FHookedWnd)
        FHookedWnd->setAcceptDrops(value);
}

void TFileDrop::setControl(QWidget* value)
{
    DetachWindow();
    // Without this, the end of an earlier control would clear the current one through
    // ControlRemoved.
    if (FControl)
        disconnect(FControl, &QObject::destroyed, this, nullptr);
    FControl = value;
    if (value)
        connect(value, &QObject::destroyed, this, &TFileDrop::ControlRemoved);
    AttachWindow();
}

void TFileDrop::ControlRemoved()
{
    FControl = nullptr;
    FAccept = false;
}

QWidget* TFileDrop::target() const
{
    return FControl ? FControl.data() : qobject_cast<QWidget*>(parent());
}

void TFileDrop::AttachWindow()
{
    QWidget* window = target();
    if (!window)
        throw std::logic_error("Invalidate Window Handle in FileDrop");
    FHookedWnd = window;
    FHookedWnd->installEventFilter(this);
    FHookedWnd->setAcceptDrops(FAccept);
}

void TFileDrop::DetachWindow()
{
    if (FHookedWnd)
        FHookedWnd->removeEventFilter(this);
    FHookedWnd = nullptr;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FHookedWnd)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FAccept && hasLocalFiles(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // True keeps the event from the widget itself, also when the drag was refused.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (FAccept && hasLocalFiles(drop->mimeData())) {
            drop->acceptProposedAction();
            try {
                HandleDrop(drop);
            } catch (...) {
                // The handler reports its own errors; nothing may leave an event filter.
                qCWarning(lcBrindlemar) << "a drop's handler let an error through; the drop is dropped";
            }
        }
        return true;
    }
    default:
        return false;
    }
}

void TFileDrop::HandleDrop(QDropEvent* drop)
{
    QByteArrayList files;
    // Decoding the encoded path straight to bytes keeps names that are not valid UTF-8: "%FF"
    // becomes the one byte 0xFF. URLs that are not local are left out, so two files and a web link
    // give a count of 2.
    for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile())
            files.append(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    const QPoint point = drop->position().toPoint();
    emit OnFileDrop(this, static_cast<int>(files.size()), files, point.x(), point.y());
}
