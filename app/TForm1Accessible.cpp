// What assistive technology is told about the main window's controls.
#include "app/TForm1.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

void TForm1::describeControls()
{
    CLBFolderList->setAccessibleName(QStringLiteral("ﾌｫﾙﾀﾞ一覧"));
    CLBFolderList->setAccessibleDescription(QStringLiteral("ﾁｪｯｸしたﾌｫﾙﾀﾞをｺﾋﾟｰします"));
    // A label is read by its name only: the folder it shows is its description.
    LFromFolder->setAccessibleName(QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ"));
    LFromFolder->setAccessibleDescription(QStringLiteral("未指定"));
    CopyProgress->setAccessibleName(QStringLiteral("ｺﾋﾟｰ進行状況"));
}
