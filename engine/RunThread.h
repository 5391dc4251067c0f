#pragma once
#include "engine/JobThread.h"
#include "engine/RunHost.h"
#include "engine/RunResult.h"

#include <functional>

// Runs a copy run or a differential copy on a thread of its own and is its host there. What
// the run shows goes to a view on the thread that made this object (the window's): the status
// line, the bar and the rows' states at most a few dozen times a second, everything else in
// order. The run waits while the view answers an exchange or shows a message; the abort and
// the waits for a medium are answered here, so the view's thread never waits for the run or
// the medium.
class RunThread : private RunHost {
public:
    explicit RunThread(RunView& view) : m_view(view) {}

    // Starts Run on the run's thread; Ended gets its result on this object's thread.
    void Start(std::function<RunResult(RunHost&)> run, std::function<void(const RunResult&)> ended);
    // The user gave up the run: it ends at its next step.
    void Abort() { m_job.Stop(); }
    // The mount table changed: a run that waits for a medium looks again at once.
    void MountsChanged() { m_job.Wake(); }

private:
    bool Wanted() override { return m_job.Wanted(); }
    void LetLoopRun() override {} // the view's loop runs on its own thread
    void ShowStatus(const QString& text) override;
    void ShowProgress(const ProgressView& progress) override;
    void ShowCaption(const QString& caption) override;
    void RowChanged(int row, RowState state) override;
    void MediumChanged(const RemovableDrive& drive) override;
    ExchangeAnswer AskForNextMedium(const ExchangeRequest& request) override;
    void WaitForMedium(int ms) override { m_job.Wait(ms); }
    void ShowMessage(const QString& text) override;

    RunView& m_view;
    JobThread m_job; // last: a run under way ends before the rest goes
};
