/*
 * Keeps the state one run shares and turns the host's callback-style questions into calls that
 * block the run's thread. Both the exchange question and messages go through AwaitAnswer, which
 * gives up once the host no longer wants the run.
 */
#include "engine/RunState.h"

#include <chrono>
#include <future>
#include <memory>

namespace {
// Hands Ask a callback for the host's answer and waits for it, while the run is wanted.
template <class T> T AwaitAnswer(RunHost& host, T unanswered, const std::function<void(std::function<void(T)>)>& ask)
{
    // Shared with the callback, because the host may still answer after this wait was given up and
    // the function has returned.
    auto answer = std::make_shared<std::promise<T>>();
    auto given = std::make_shared<std::once_flag>();
    std::future<T> answered = answer->get_future();
    // A second set_value on a promise would throw, so only the first answer counts.
    ask([answer, given](T value) { std::call_once(*given, [&] { answer->set_value(value); }); });
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (!host.Wanted())
            return unanswered;
    return answered.get();
}
}

// Port, host and plan are held by reference and must outlive this object; the start tick and
// history file name are copies the run may change.
RunState::RunState(Port& port, RunHost& host, const RunPlan& plan)
    : FStartTick(plan.startTick), FLogFile(plan.historyFile), m_port(port), m_host(host), m_plan(plan)
{
}

bool RunState::Running()
{
    // Once false, FRunning stays false and the host is not asked again.
    if (FRunning && !m_host.Wanted())
        FRunning = false;
    return FRunning;
}

void RunState::SetStatus(const QString& text)
{
    m_status = text;
    m_host.ShowStatus(text);
}

void RunState::StartProgress(qint64 totalBytes)
{
    m_progress.start(totalBytes, m_port.GetTickCount());
    ShowProgress(true);
}

void RunState::ShowProgress(bool now)
{
    if (now)
        m_throttle.reset(RepaintThrottle::ProgressBar);
    if (!m_throttle.due(RepaintThrottle::ProgressBar))
        return;
    m_host.ShowProgress({m_progress.permyriad(), m_progress.text(m_port.GetTickCount()),
                         MediaText(FMediaNo, m_progress.total(), m_plan.bytesPerMedium)});
}

ExchangeAnswer RunState::AskForNextMedium(const ExchangeRequest& request)
{
    // While the user is asked, the status line says what the run waits for.
    const QString before = m_status;
    SetStatus(QStringLiteral("%1枚目のﾒﾃﾞｨｱを待っています").arg(request.mediumNo));
    const ExchangeAnswer answer = AwaitAnswer<ExchangeAnswer>(
        m_host, ExchangeAnswer::Abort, [&](std::function<void(ExchangeAnswer)> answered) {
            m_host.AskForNextMedium(request, std::move(answered));
        });
    // Restored after an abort as well. FRunning is not changed here; the caller gets the answer to
    // act on.
    SetStatus(before);
    return answer;
}

void RunState::ShowMessage(const QString& text)
{
    (void)AwaitAnswer<bool>(m_host, false, [&](std::function<void(bool)> seen) {
        m_host.ShowMessage(text, [seen] { seen(true); });
    });
}
