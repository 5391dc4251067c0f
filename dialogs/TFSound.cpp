#include "dialogs/TFSound.h"

TFSound::TFSound(QWidget* parent) : ModalDialog(parent, QStringLiteral("ｻｳﾝﾄﾞ設定"))
{
    setObjectName(QStringLiteral("FSound"));
}
