#pragma once
#include "dialogs/ModalDialog.h"

class QLabel;
class QPushButton;

// The media exchange dialog: asks for the next medium, offers eject and abort. Esc means
// nothing here: only the buttons and the close box answer it.
class TFDiskEject : public ModalDialog {
    Q_OBJECT
public:
    explicit TFDiskEject(QWidget* parent);
    // Plays the notification, then shows the dialog modally; 1 OK, 2 closed, 3 abort.
    int ShowModal();
    // The same, asking with Text and telling the Cause on a second line.
    int Ask(const QString& text, const QString& cause);

    QLabel* Label1;
    QLabel* LCause; // why the next medium is asked for
    QPushButton* BEject;
    QPushButton* BOK;
    QPushButton* BAbort;

private:
    void FormShow();
    void BEjectClick();
};
