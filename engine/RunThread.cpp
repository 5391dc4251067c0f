/*
 * Passes what the run shows from its own thread to the view by way of m_job. States where only the
 * newest matters go under a key, other notices are queued one by one, and questions block the run
 * until the view answers.
 */
#include "engine/RunThread.h"

namespace {
// The keys of what is shown latest-only: the status line, the bar, then each row.
enum LatestKey { StatusKey, ProgressKey, FirstRowKey };
}

void RunThread::Start(std::function<RunResult(RunHost&)> run, std::function<void(const RunResult&)> ended)
{
    // Both callbacks share the result: the run fills it in on its thread, and the ending callback
    // reads it afterwards.
    auto result = std::make_shared<RunResult>();
    m_job.Start([this, run = std::move(run), result] { *result = run(*this); },
                [ended = std::move(ended), result] { ended(*result); });
}

void RunThread::ShowStatus(const QString& text)
{
    m_job.PostLatest(StatusKey, [this, text] { m_view.ShowStatus(text); });
}

void RunThread::ShowProgress(const ProgressView& progress)
{
    m_job.PostLatest(ProgressKey, [this, progress] { m_view.ShowProgress(progress); });
}

void RunThread::RowChanged(int row, RowState state)
{
    // Row 0 gets key 2 and row 5 key 7, clear of the status line and the bar. A negative row would
    // collide with them.
    m_job.PostLatest(FirstRowKey + row, [this, row, state] { m_view.RowChanged(row, state); });
}

void RunThread::ShowCaption(const QString& caption)
{
    m_job.Post([this, caption] { m_view.ShowCaption(caption); });
}

void RunThread::MediumChanged(const RemovableDrive& drive)
{
    m_job.Post([this, drive] { m_view.MediumChanged(drive); });
}

ExchangeAnswer RunThread::AskForNextMedium(const ExchangeRequest& request)
{
    return m_job.Await<ExchangeAnswer>(
        [this, request](std::function<void(ExchangeAnswer)> answered) {
            m_view.AskForNextMedium(request, std::move(answered));
        },
        ExchangeAnswer::Abort);
}

void RunThread::ShowMessage(const QString& text)
{
    (void)m_job.Await<bool>(
        [this, text](std::function<void(bool)> seen) {
            // The run is released only after the view's call returns.
            m_view.ShowMessage(text);
            seen(true);
        },
        false);
}
