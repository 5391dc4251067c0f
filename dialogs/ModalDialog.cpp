#include "dialogs/ModalDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>

ModalDialog::ModalDialog(QWidget* parent, Prompts& prompts, const QString& caption, EscapeKey escape)
    : QDialog(parent), m_prompts(prompts), m_escape(escape)
{
    setWindowTitle(caption);
    setModal(true);
    if (parent)
        setFont(parent->font());
}

void ModalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_escape == EscapeKey::Ignored && event->matches(QKeySequence::Cancel))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

QSpinBox* UpDown(QWidget* parent, const char* name, const char* editName, int min, int max,
                 QLineEdit** edit)
{
    auto* box = Named(new QSpinBox(parent), name);
    box->setRange(min, max);
    box->setWrapping(false);
    *edit = Named(box->findChild<QLineEdit*>(), editName);
    return box;
}
