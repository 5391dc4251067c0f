#include "dialogs/ModalDialog.h"

#include <QKeyEvent>

ModalDialog::ModalDialog(QWidget* parent, const QString& caption, EscapeKey escape)
    : QDialog(parent), m_escape(escape)
{
    setWindowTitle(caption);
    setModal(true);
    if (parent)
        setFont(parent->font());
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_escape == EscapeKey::Ignored && event->matches(QKeySequence::Cancel))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}
