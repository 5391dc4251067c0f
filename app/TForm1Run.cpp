// A copy run or a differential copy under way: the window as its view.
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "engine/CopyRun.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace {
const QString kCaption = QStringLiteral("Brindlemar to Removable Media");
}

RunPlan TForm1::PlanOfRun(const SpanRules& rules, const QStringList& pickedHistories) const
{
    RunPlan plan;
    plan.sourceFolder = FFromFolder;
    for (int r = 0; r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        PlannedRow planned{row->path(), row->checkState() == Qt::Checked, std::nullopt};
        if (FSized && row->item) // the size calculation's records are current
            planned.bytes = row->item->TotalBytes;
        plan.rows.append(planned);
    }
    plan.masks = FMaskList; // the number of masks is taken once
    plan.historyFile = FLogFile;
    plan.pickedHistories = pickedHistories;
    plan.rules = rules;
    plan.drive = ChosenDrive().value_or(RemovableDrive());
    plan.bytesPerMedium = FFreeSpace;
    plan.mediaWaitMs = m_context.mediaWaitMs;
    plan.startTick = FStartTick;
    plan.verify = m_program.verify;
    return plan;
}

void TForm1::StartRun(const SpanRules& rules, const QStringList& pickedHistories)
{
    const bool differential = !pickedHistories.isEmpty();
    m_run.Start(
        [plan = PlanOfRun(rules, pickedHistories), &port = port(), differential](RunHost& host) {
            CopyRun run(port, host, plan);
            return differential ? run.ExecuteDiffCopy() : run.ExecuteCopy();
        },
        [this, differential](const RunResult& result) { guarded([&] { RunEnded(result, differential); }); });
}

void TForm1::RunEnded(const RunResult& result, bool differential)
{
    FMediaNo = result.mediaNo;
    if (!differential)
        FFolderIndex = result.folderIndex;
    if (!result.error.isEmpty()) {
        // The error ends the run without the notification, reported once the window is idle.
        EndRun(result);
        prompts().Error(this, result.error);
    } else if (result.aborted || !FRunning) {
        EndRun(result);
    } else if (differential) {
        EndRun(result);
        NotifyRunEnd(result, true, {});
    } else {
        NotifyRunEnd(result, false, [this, result] { guarded([&] { EndRun(result); }); });
    }
}

void TForm1::EndRun(const RunResult& result)
{
    const QString report = SkipReport(result.skipped);
    if (!report.isEmpty())
        prompts().Message(this, report);
    SetStatus(QString());
    setWindowTitle(kCaption);
    CopyProgress->hide();
    FRunning = false;
    SetBusy(false);
}

void TForm1::ShowStatus(const QString& text)
{
    SetStatus(text);
}

void TForm1::ShowProgress(const ProgressView& progress)
{
    if (CopyProgress->isHidden()) {
        CopyProgress->setRange(0, 10000);
        CopyProgress->show();
    }
    CopyProgress->setValue(progress.permyriad);
    CopyProgress->setFormat(progress.text);
    CopyProgress->setToolTip(progress.toolTip);
}

void TForm1::ShowCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TForm1::RowChanged(int row, RowState state)
{
    if (row < 0 || row >= RowCount())
        return;
    FFolderIndex = row;
    switch (state) {
    case RowState::Copying:
        ScrollToFolderIndex();
        Row(row)->setCheckState(Qt::PartiallyChecked);
        break;
    case RowState::Done:
        Row(row)->setCheckState(Qt::Unchecked);
        break;
    }
}

void TForm1::MediumChanged(const RemovableDrive& drive)
{
    ShowChosenDrive(drive);
}

void TForm1::AskForNextMedium(const ExchangeRequest& request, std::function<void(ExchangeAnswer)> answered)
{
    FMediaNo = request.mediumNo;
    // The notification first: the dialog shows once it has sounded.
    NotifyDone([this, request, answered] {
        int result = ModalDialog::ResultAbort; // what an error in showing it means
        guarded([&] { result = FDiskEject->Ask(request.text, request.cause); });
        answered(ExchangeAnswer(result));
    });
}

void TForm1::ShowMessage(const QString& text)
{
    prompts().Message(this, text);
}
