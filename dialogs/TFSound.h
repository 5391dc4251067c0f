#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The sound settings dialog: beep script or wave file, the delay before the sound, a test.
class TFSound : public ModalDialog {
    Q_OBJECT
public:
    explicit TFSound(QWidget* parent);
    // Loads the main window's sound settings and shows the dialog modally.
    int ShowModal();

    QRadioButton* RBBeep;
    QLineEdit* EBeep;
    QRadioButton* RBWave;
    QLineEdit* EWave;
    QPushButton* BWave;
    QLabel* Label1;
    // The delay: a spin box "UDSleepSecond" (0 to 600) whose text field is "ESleepSecond".
    QSpinBox* UDSleepSecond;
    QLineEdit* ESleepSecond;
    QPushButton* BSoundTest;
    QPushButton* BOK;
    QPushButton* BCancel;

private:
    void FormShow();
    void SoundSelect();
    void BWaveClick();
    void BSoundTestClick();
    void BOKClick();
    void BCancelClick();
    // Runs a handler; an error it raises goes to the general error report.
    void guarded(void (TFSound::*handler)());

    QString m_lastWaveFile; // the file last chosen with BWave
};
