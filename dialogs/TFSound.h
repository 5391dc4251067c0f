#pragma once
#include "dialogs/ModalDialog.h"

// The sound settings dialog.
class TFSound : public ModalDialog {
    Q_OBJECT
public:
    explicit TFSound(QWidget* parent);
};
