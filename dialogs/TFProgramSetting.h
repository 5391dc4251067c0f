#pragma once
#include "dialogs/ModalDialog.h"
#include "support/Settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The program settings dialog: the main window's bounds for the next start, the folder
// list's sorting, the read-back of copies and the history folder, handed in by setSettings and back by settings().
// Each position field is one spin box: UDLeft is the up-down control (0 to 32767, no
// wrap-around) and ELeft its edit part, and so on.
class TFProgramSetting : public ModalDialog {
    Q_OBJECT
public:
    TFProgramSetting(QWidget* parent, Prompts& prompts);

    // The values to show; bounds outside 0 to 32767 show the nearest end.
    void setSettings(const ProgramSettings& settings);
    // The values as the fields hold them.
    ProgramSettings settings() const;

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
    QCheckBox* CBVerify; // copies are read back and compared
    QCheckBox* CBCatalogue; // each finished medium gets a catalogue
    QLabel* Label5;
    QLineEdit* ELogFolder;
    QPushButton* BLogFolder;
    QPushButton* BOK;
    QPushButton* BCancel;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BLogFolderClick();
    void ELogFolderKeyDown(int key);
    void ELogFolderChange();
    void BOKClick();
};
