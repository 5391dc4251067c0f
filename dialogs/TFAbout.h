/*
 * Declares a box of fixed text with one button; the controls belong to the dialog as their parent.
 */
#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QPushButton;

// The About box.
class TFAbout : public ModalDialog {
    Q_OBJECT
public:
    TFAbout(QWidget* parent, Prompts& prompts);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* BOK;

protected:
    void FormShow() override;

private:
    void BOKClick();
};
