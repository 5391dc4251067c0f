// Settings dialogs, the mask dialog, the About box and the help text.
#include "app/TForm1.h"
#include "dialogs/TFAbout.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "support/ProgramFiles.h"
#include "support/stru3.h"

#include <QListWidget>

// A failed write does not undo the choice: the settings are put to use in this session first and
// the failure is reported after.
void TForm1::MSProgramClick()
{
    FProgramSetting->setSettings(ProgramNow());
    if (FProgramSetting->ShowModal() != ModalDialog::ResultOK)
        return;
    const ProgramSettings chosen = FProgramSetting->settings();
    const bool written = m_settings.Write(chosen);
    UseProgramSettings(chosen);
    if (!written)
        ReportSettingsNotWritten();
}

ProgramSettings TForm1::ProgramNow() const
{
    ProgramSettings shown = m_program;
    shown.left = x();
    shown.top = y();
    shown.width = width();
    shown.height = height();
    return shown;
}

void TForm1::UseProgramSettings(const ProgramSettings& settings)
{
    PlaceOnScreen(settings.left, settings.top, settings.width, settings.height);
    m_program = settings;
    CLBFolderList->setSortingEnabled(m_program.folderSort);
    if (m_program.folderSort)
        CLBFolderList->sortItems(); // the present rows; later rows are inserted in order
}

void TForm1::ReportSettingsNotWritten()
{
    prompts().Error(this, QStringLiteral("設定ﾌｧｲﾙ %1 に書き込めません").arg(m_settings.userFile()));
}

void TForm1::MSExtClick()
{
    FExt->setMasks(FMaskList);
    if (FExt->ShowModal() == ModalDialog::ResultOK)
        SetMaskList(FExt->masks());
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
    FAbout->ShowModal();
}

void TForm1::SetMaskList(const QStringList& masks)
{
    if (masks != FMaskList)
        ReplaceMasks(masks);
}

// The sizes were summed for files matching the old masks. Clearing FSized keeps ShowSummary silent
// and makes PlanOfRun leave out byte counts until the sizes are calculated again.
void TForm1::ReplaceMasks(const QStringList& masks)
{
    FMaskList = masks;
    FSized = false;
}
