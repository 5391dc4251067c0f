// Settings dialogs, the mask dialog, the About box and the help text.
#include "app/Forms.h"
#include "dialogs/TFAbout.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "support/ProgramFiles.h"
#include "support/RowsText.h"

#include <QListWidget>

void TForm1::MSProgramClick()
{
    FProgramSetting->exec();
}

void TForm1::MSExtClick()
{
    FExt->LBExt->clear();
    FExt->LBExt->addItems(FMaskList);
    FExt->exec();
}

void TForm1::MHTextClick()
{
    // A missing file is the viewer's to show; only a desktop with no viewer is ours to tell.
    const QString path = HelpFilePath(programFile());
    if (!port().OpenDocument(path))
        SetStatus(QStringLiteral("ﾍﾙﾌﾟﾃｷｽﾄ %1 を開けません").arg(path));
}

void TForm1::MHAboutClick()
{
    FAbout->exec();
}

void TForm1::SetMaskText(const QString& text)
{
    if (text == RowsText(FMaskList))
        return;
    FMaskList = TextRows(text);
    FSized = false; // the sizes were summed with the old masks
}
