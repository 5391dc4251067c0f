#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The file mask dialog: edits a working copy of the mask list. The rows of LBExt are filled
// by the main window before each use; everything else keeps its state between uses.
class TFExt : public ModalDialog {
    Q_OBJECT
public:
    explicit TFExt(QWidget* parent);

    QLabel* Label1;
    QLineEdit* EExt;
    QLabel* Label2;
    QListWidget* LBExt;
    QPushButton* BDelete;
    QPushButton* BOK;
    QPushButton* BCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // True when the key was taken.
    bool EExtKeyDown(int key);
    void LBExtClick();
    void BDeleteClick();
    void BOKClick();
    void BCancelClick();
    void clearFocusedRow();
};
