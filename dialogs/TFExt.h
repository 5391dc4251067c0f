#pragma once
#include "dialogs/ModalDialog.h"

// The file mask dialog: edits a working copy of the mask list.
class TFExt : public ModalDialog {
    Q_OBJECT
public:
    explicit TFExt(QWidget* parent);
};
