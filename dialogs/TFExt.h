#pragma once
#include "dialogs/ModalDialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The file mask dialog: edits a working copy of the mask list, handed in by setMasks before
// each use and handed back by masks() after OK. Everything else keeps its state between uses.
class TFExt : public ModalDialog {
    Q_OBJECT
public:
    TFExt(QWidget* parent, Prompts& prompts);

    // The rows to edit: every earlier row and selection gone.
    void setMasks(const QStringList& masks);
    // The rows as they stand.
    QStringList masks() const;

    QLabel* Label1;
    QLineEdit* EExt;
    QLabel* Label2;
    QListWidget* LBExt;
    QPushButton* BDelete;
    QPushButton* BOK;
    QPushButton* BCancel;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key was taken.
    bool EExtKeyDown(int key);
    void LBExtClick();
    void BDeleteClick();
    void BOKClick();
    void clearFocusedRow();
};
