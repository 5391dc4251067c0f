#include "dialogs/TFProgramSetting.h"

TFProgramSetting::TFProgramSetting(QWidget* parent) : ModalDialog(parent, QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ設定"))
{
    setObjectName(QStringLiteral("FProgramSetting"));
}
