#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QPushButton;

// The media exchange dialog: asks for the next medium, offers eject and abort. Enter presses
// OK (or the button that has the focus); Esc means nothing here: only the buttons and the
// close box answer it.
class TFDiskEject : public ModalDialog {
    Q_OBJECT
public:
    TFDiskEject(QWidget* parent, Prompts& prompts);
    // Asks with Text, telling the Cause on a second line; 1 OK, 2 closed, 3 abort.
    int Ask(const QString& text, const QString& cause);
    // The eject asked for failed: the cause line tells it (Failure), so the user knows to
    // take the medium out by hand.
    void EjectFailed(const QString& failure);

    QLabel* Label1;
    QLabel* LCause; // why the next medium is asked for
    QPushButton* BEject;
    QPushButton* BOK;
    QPushButton* BAbort;

signals:
    // The user asks for the medium to be ejected (once per showing).
    void ejectRequested();

protected:
    void FormShow() override;

private:
    void BEjectClick();
    void BOKClick();
    void BAbortClick();
};
