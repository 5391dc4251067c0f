#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QPushButton;

// The About box.
class TFAbout : public ModalDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* BOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BOKClick();
};
