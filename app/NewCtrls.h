#pragma once
#include <QByteArrayList>
#include <QObject>
#include <QPointer>

class QDropEvent;
class QWidget;

// A drop target for files and folders dragged from the desktop: it watches the window of
// Control, or of the form that owns it, and raises OnFileDrop once per drop.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    explicit TFileDrop(QWidget* owner);
    ~TFileDrop() override;

    bool Accept() const { return FAccept; }
    void setAccept(bool value);
    QWidget* Control() const { return FControl; }
    // Detaches, stores the control (none: the owning form) and attaches again. Throws
    // std::logic_error when there is neither a control nor an owner to attach to; the
    // general error report shows its text as it shows an AppError's.
    void setControl(QWidget* value);

signals:
    // Num names, full paths as the file system's bytes, the drop point in the target's
    // client coordinates.
    void OnFileDrop(QObject* sender, int num, const QByteArrayList& files, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target() const;
    void AttachWindow();
    void DetachWindow();
    void HandleDrop(QDropEvent* drop);
    // The control was destroyed: no control, and no drops until Accept is set again.
    void ControlRemoved();

    bool FAccept = true;
    QPointer<QWidget> FControl;
    QPointer<QWidget> FHookedWnd;
};
