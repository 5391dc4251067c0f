/*
 * Places, names and handles keys for the modal dialogs that derive from this base. Each showing
 * the program asks for passes through showEvent, which centres the dialog on its owner and only
 * then calls the FormShow hook. Free helpers strip mnemonics from captions and build named spin
 * boxes.
 */
#include "dialogs/ModalDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <algorithm>

ModalDialog::ModalDialog(QWidget* parent, Prompts& prompts, const QString& caption, EscapeKey escape)
    : QDialog(parent), m_prompts(prompts), m_escape(escape)
{
    setWindowTitle(caption);
    setModal(true);
    // A dialog is a window of its own, and Qt does not hand a parent's font down to windows.
    if (parent)
        setFont(parent->font());
}

void ModalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimising; they
    // neither move the dialog nor run FormShow again.
    if (!event->spontaneous()) {
        CentreOnOwner();
        FormShow();
    }
}

void ModalDialog::CentreOnOwner()
{
    // Before the dialog is on screen, every time: the window may have moved since the last
    // showing, and the window system would keep the dialog where it was (or put it anywhere).
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    // Wholly on the owner's screen, its top left first when it is the larger.
    if (const QScreen* screen = owner->screen()) {
        // Right and bottom go first so that left and top win when the dialog is too large. With an
        // area of 0 to 1919, a frame at 1700 to 2099 moves to 1520 to 1919.
        const QRect area = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    move(frame.topLeft());
}

void ModalDialog::NameByCaptions()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(WithoutMnemonic(button->text()));
    for (QLabel* label : findChildren<QLabel*>())
        if (label->accessibleName().isEmpty() && label->buddy())
            label->setAccessibleName(WithoutMnemonic(label->text()));
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    // Accepting the key here keeps it from QDialog, which would call reject().
    if (m_escape == EscapeKey::Ignored && event->matches(QKeySequence::Cancel))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

QString WithoutMnemonic(const QString& caption)
{
    // The bracketed form leaves group 1 empty and so vanishes whole; otherwise the character after
    // "&" stays.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&[^&]\\)|&(.)"));
    QString text = caption;
    return text.replace(mnemonic, QStringLiteral("\\1"));
}

QSpinBox* UpDown(QWidget* parent, const char* name, const char* editName, int min, int max,
                 QLineEdit** edit)
{
    // The text field is the spin box's own child and is destroyed with it.
    auto* box = Named(new QSpinBox(parent), name);
    box->setRange(min, max);
    box->setWrapping(false);
    *edit = Named(box->findChild<QLineEdit*>(), editName);
    return box;
}
