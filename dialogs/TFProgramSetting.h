#pragma once
#include "dialogs/ModalDialog.h"

// The program settings dialog.
class TFProgramSetting : public ModalDialog {
    Q_OBJECT
public:
    explicit TFProgramSetting(QWidget* parent);
};
