#pragma once
#include "dialogs/ModalDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The program settings dialog: the main window's bounds for the next start, the folder
// list's sorting and the history folder. Each position field is one spin box: UDLeft is the
// up-down control (0 to 32767, no wrap-around) and ELeft its edit part, and so on.
class TFProgramSetting : public ModalDialog {
    Q_OBJECT
public:
    explicit TFProgramSetting(QWidget* parent);

    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* ELeft;
    QSpinBox* UDLeft;
    QLabel* Label2;
    QLineEdit* ETop;
    QSpinBox* UDTop;
    QLabel* Label3;
    QLineEdit* EWidth;
    QSpinBox* UDWidth;
    QLabel* Label4;
    QLineEdit* EHeight;
    QSpinBox* UDHeight;
    QCheckBox* CBFolderSort;
    QLabel* Label5;
    QLineEdit* ELogFolder;
    QPushButton* BLogFolder;
    QPushButton* BOK;
    QPushButton* BCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A spin box named Up whose edit part is named Edit.
    QSpinBox* upDown(const char* up, const char* edit, QLineEdit** editPart);
    void FormShow();
    void BLogFolderClick();
    void ELogFolderKeyDown(int key);
    void ELogFolderChange();
    void BOKClick();
    void BCancelClick();
};
