#include "dialogs/TFExt.h"

TFExt::TFExt(QWidget* parent) : ModalDialog(parent, QStringLiteral("ﾌｧｲﾙﾏｽｸ設定"))
{
    setObjectName(QStringLiteral("FExt"));
}
