#pragma once
#include "dialogs/ModalDialog.h"

// The About box.
class TFAbout : public ModalDialog {
    Q_OBJECT
public:
    explicit TFAbout(QWidget* parent);
};
