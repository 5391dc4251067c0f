// A copy run or a differential copy under way: the window as its host.
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "engine/CopyRun.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace {
// Plans a copy from the window's state, starts it as a CopyRun on m_run and closes it in the
// window when it ends. While it goes on, the run reaches the window through the host methods,
// which post closures to m_run instead of touching the widgets themselves; the user's abort
// travels the other way, through Wanted. The end passes from RunEnded to EndRun, directly after an
// error and otherwise by way of the notification, and EndRun makes the window idle again.
const QString kCaption = QStringLiteral("Brindlemar to Removable Media");
// The keys of what the run shows latest-only: the status line, the bar, then each row.
enum LatestKey { StatusKey, ProgressKey, FirstRowKey };
}

// Copies the rows, masks and settings by value, so the run works from the plan and not from the
// widgets. Plan row n is list row n, the numbering that RowChanged uses to find a row again.
RunPlan TForm1::PlanOfRun(const SpanRules& rules, quint32 startTick, const QString& historyFile,
                          const QStringList& pickedHistories) const
{
    RunPlan plan;
    plan.sourceFolder = FFromFolder;
    for (int r = 0; r < RowCount(); ++r) {
        const FolderRow* row = Row(r);
        // Only a fully checked row is planned as checked; a grayed one counts as unchecked.
        // Without a current size, bytes stays nullopt, which is distinct from a measured 0.
        PlannedRow planned{row->path(), row->checkState() == Qt::Checked, std::nullopt};
        if (FSized && row->item) // the size calculation's records are current
            planned.bytes = row->item->TotalBytes;
        plan.rows.append(planned);
    }
    plan.masks = FMaskList; // the number of masks is taken once
    plan.historyFile = historyFile;
    plan.recordFolder = m_context.recordFolder;
    plan.pickedHistories = pickedHistories;
    plan.rules = rules;
    plan.drive = ChosenDrive().value_or(RemovableDrive());
    plan.bytesPerMedium = FFreeSpace;
    plan.mediaWaitMs = m_context.mediaWaitMs;
    plan.startTick = startTick;
    plan.verify = m_program.verify;
    plan.catalogue = m_program.catalogue;
    return plan;
}

void TForm1::StartRun(const SpanRules& rules, quint32 startTick, const QString& historyFile,
                      const QStringList& pickedHistories)
{
    const bool differential = !pickedHistories.isEmpty();
    RunHost& host = *this;
    auto run = std::make_shared<CopyRun>(port(), host, PlanOfRun(rules, startTick, historyFile, pickedHistories));
    // A differential copy leaves m_copyRun as it was.
    if (!differential)
        m_copyRun = run;
    // Shared by both closures: the first fills it, the second reads it, and both outlive this
    // call.
    auto result = std::make_shared<RunResult>();
    m_run.Start([run, result, differential] { *result = differential ? run->ExecuteDiffCopy() : run->ExecuteCopy(); },
                [this, result, differential] { guarded([&] { RunEnded(*result, differential); }); });
}

void TForm1::RunEnded(const RunResult& result, bool differential)
{
    // An error counts as an abort in the status line, even when result.aborted is false.
    const bool aborted = result.aborted || !m_run.Wanted() || !result.error.isEmpty();
    const QString summary = RunStatusLine(result.tally, differential, aborted, NotCopiedCount(result.skipped));
    if (!result.error.isEmpty()) {
        // The error ends the run without the notification, reported once the window is idle.
        EndRun(result, summary);
        prompts().Error(this, result.error);
    } else {
        RunResult ended = result;
        ended.aborted = result.aborted || !m_run.Wanted(); // aborted after its last step too
        // The closure holds copies, because the delay and the sound may end long after RunEnded
        // has returned and its arguments are gone.
        NotifyRunEnd(ended, differential, [this, ended, summary] { guarded([&] { EndRun(ended, summary); }); });
    }
}

// The reports come before SetBusy(false), so the window still counts as busy while they are given.
void TForm1::EndRun(const RunResult& result, const QString& status)
{
    const QString report = SkipReport(result.skipped);
    if (!report.isEmpty())
        prompts().Message(this, report);
    if (!result.recordError.isEmpty())
        prompts().Message(this, result.recordError);
    SetStatus(status);
    setWindowTitle(kCaption);
    CopyProgress->hide();
    SetBusy(false);
}

bool TForm1::Wanted()
{
    return m_run.Wanted();
}

void TForm1::WaitForMedium(int ms)
{
    m_run.Wait(ms);
}

void TForm1::ShowStatus(const QString& text)
{
    m_run.PostLatest(StatusKey, [this, text] { SetStatus(text); });
}

void TForm1::ShowProgress(const ProgressView& progress)
{
    m_run.PostLatest(ProgressKey, [this, progress] {
        // EndRun hides the bar, so a hidden bar means the first progress of a run. The range is in
        // hundredths of a percent: 2500 fills a quarter.
        if (CopyProgress->isHidden()) {
            CopyProgress->setRange(0, 10000);
            CopyProgress->show();
        }
        CopyProgress->setValue(progress.permyriad);
        CopyProgress->setFormat(progress.text);
        CopyProgress->setToolTip(progress.toolTip);
    });
}

void TForm1::ShowCaption(const QString& caption)
{
    m_run.Post([this, caption] { setWindowTitle(caption); });
}

void TForm1::RowChanged(int row, RowState state)
{
    // One key for each row, so that a newer state replaces only its own row's: row 0 posts under
    // 2, row 3 under 5. The row number is checked when the closure runs, against the list as it is
    // then.
    m_run.PostLatest(FirstRowKey + row, [this, row, state] {
        if (row < 0 || row >= RowCount())
            return;
        switch (state) {
        case RowState::Copying:
            ScrollToFolderIndex(row);
            Row(row)->setCheckState(Qt::PartiallyChecked);
            break;
        case RowState::Done:
            Row(row)->setCheckState(Qt::Unchecked);
            break;
        case RowState::Unfinished:
            Row(row)->setCheckState(Qt::Checked);
            break;
        }
    });
}

void TForm1::MediumChanged(const RemovableDrive& drive)
{
    m_run.Post([this, drive] { ShowChosenDrive(drive); });
}

// Returns without the answer, which comes later through answered. An abort noticed before the
// dialog shows is answered with Abort and no dialog.
void TForm1::AskForNextMedium(const ExchangeRequest& request, std::function<void(ExchangeAnswer)> answered)
{
    m_run.Post([this, request, answered = std::move(answered)] {
        // Until the user aborts this run: then it ends without the sound and the dialog.
        const auto asking = [this, run = m_run.Started()] { return m_run.Started() == run && m_run.Wanted(); };
        if (!asking()) {
            answered(ExchangeAnswer::Abort);
            return;
        }
        // Told on the desktop at once; the dialog shows once the delay and the sound have passed.
        port().Notify(request.text, request.cause);
        // NotifyDone tests asking after the delay; the closure tests it once more, since the user
        // may abort during the sound.
        NotifyDone([this, request, asking, answered] {
            int result = ModalDialog::ResultAbort; // what an error in showing it means
            if (asking())
                guarded([&] { result = FDiskEject->Ask(request.text, request.cause); });
            // The cast relies on the dialog's result codes and ExchangeAnswer sharing their
            // numbers.
            answered(ExchangeAnswer(result));
        }, asking);
    });
}

void TForm1::ShowMessage(const QString& text, std::function<void()> seen)
{
    m_run.Post([this, text, seen = std::move(seen)] {
        prompts().Message(this, text);
        seen();
    });
}
