#include "dialogs/ModalDialog.h"

ModalDialog::ModalDialog(QWidget* parent, const QString& caption) : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(true);
    if (parent)
        setFont(parent->font());
}
