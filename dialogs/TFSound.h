#pragma once
#include "dialogs/ModalDialog.h"
#include "support/Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The sound settings dialog: beep script or wave file, the delay before the sound, a test.
// The sound is handed in by setSettings and back by settings() after OK.
class TFSound : public ModalDialog {
    Q_OBJECT
public:
    TFSound(QWidget* parent, Prompts& prompts);

    // The values to show; a delay outside 0 to 600 shows the nearest end.
    void setSettings(const SoundSettings& settings);
    // The values as the fields hold them: the texts as they stand, the delay 0 to 600.
    SoundSettings settings() const;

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

signals:
    // The test button: Sound (a wave file or a beep script) is to be played now.
    void soundTestRequested(const QString& sound);

protected:
    void FormShow() override;

private:
    void SoundSelect();
    void BWaveClick();
    void BSoundTestClick();
    void BOKClick();

    QString m_lastWaveFile; // the file last chosen with BWave
};
