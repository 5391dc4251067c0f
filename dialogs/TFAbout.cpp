#include "dialogs/TFAbout.h"

TFAbout::TFAbout(QWidget* parent) : ModalDialog(parent, QStringLiteral("Brindlemar ﾊﾞｰｼﾞｮﾝ情報"))
{
    setObjectName(QStringLiteral("FAbout"));
}
