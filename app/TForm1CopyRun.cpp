// The copy run and the differential copy: what the window asks before a run starts.
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/RegularFile.h"

#include <QFile>
#include <QScopeGuard>
#include <utility>

FileDialogRequest TForm1::LogOpenDialog(FileDialogRequest::Mode mode) const
{
    FileDialogRequest request;
    request.mode = mode;
    request.title = QStringLiteral("履歴ﾌｧｲﾙ指定");
    request.nameFilters = {QStringLiteral("履歴ﾌｧｲﾙ (*.log)"), QStringLiteral("全てのﾌｧｲﾙ (*.*)")};
    request.defaultSuffix = QStringLiteral("log");
    request.directory = WithoutFinalSlash(m_program.FLogFolder);
    return request;
}

void TForm1::MExecuteCopyClick()
{
    FRunning = true;
    SetBusy(true);
    auto notStarted = qScopeGuard([this] { EndRun(RunResult()); }); // an error before the run starts
    FMediaNo = 1;
    FStartTick = port().GetTickCount();

    FLogFile.clear();
    if (!m_program.FLogFolder.isEmpty()) {
        FLogFile = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::AnyFile)).value(0);
        // On the medium it would go with the first exchange, and the run with it.
        if (const std::optional<RemovableDrive> drive = ChosenDrive();
            !FLogFile.isEmpty() && drive && LiesOnDevice(QFile::encodeName(FLogFile), drive->fsDevice))
            throw AppError(QStringLiteral("履歴ﾌｧｲﾙ %1 はｺﾋﾟｰ先のﾒﾃﾞｨｱにあるので使えません")
                               .arg(std::exchange(FLogFile, QString())));
        if (!FLogFile.isEmpty() && !CreateEmptyRegularFile(FLogFile))
            throw AppError(std::exchange(FLogFile, QString()) + QStringLiteral(" が使えません"));
    }
    StartRun(SpanRules::CopyRun());
    notStarted.dismiss();
}

void TForm1::MRDiffCopyClick()
{
    const QStringList picked = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::ExistingFiles));
    if (picked.isEmpty())
        return;
    FRunning = true;
    SetBusy(true);
    FLogFile.clear();
    StartRun(SpanRules::DiffCopy(), picked);
}
