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
    // The viewer's outcome is not ours to report; a missing file is the viewer's to show.
    port().OpenDocument(HelpFilePath(programFile()));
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
