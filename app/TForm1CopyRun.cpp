// The copy run and the differential copy: what the window asks before a run starts.
#include "dialogs/Prompts.h"
#include "app/TForm1.h"
#include "support/AppError.h"
#include "support/RegularFile.h"

#include <QFile>
#include <QScopeGuard>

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
    SetBusy(true);
    auto notStarted = qScopeGuard([this] { EndRun(RunResult()); }); // an error before the run starts

    QString logFile; // the history file
    if (!m_program.FLogFolder.isEmpty()) {
        FileDialogRequest request = LogOpenDialog(FileDialogRequest::AnyFile);
        // A name of its own for each run, which the user may change.
        request.fileName = port().Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
        logFile = prompts().FileDialog(this, request).value(0);
        // On the medium it would go with the first exchange, and the run with it.
        if (const std::optional<RemovableDrive> drive = ChosenDrive();
            !logFile.isEmpty() && drive && LiesOnDevice(QFile::encodeName(logFile), drive->fsDevice))
            throw AppError(QStringLiteral("履歴ﾌｧｲﾙ %1 はｺﾋﾟｰ先のﾒﾃﾞｨｱにあるので使えません").arg(logFile));
        if (!logFile.isEmpty() && !CreateEmptyRegularFile(logFile))
            throw AppError(logFile + QStringLiteral(" が使えません"));
    }
    // The run's time leaves out the dialog's.
    StartRun(SpanRules::CopyRun(), port().GetTickCount(), logFile);
    notStarted.dismiss();
}

void TForm1::MRDiffCopyClick()
{
    const QStringList picked = prompts().FileDialog(this, LogOpenDialog(FileDialogRequest::ExistingFiles));
    if (picked.isEmpty())
        return;
    SetBusy(true);
    StartRun(SpanRules::DiffCopy(), port().GetTickCount(), QString(), picked);
}
