/*
 * Plays the user's part in a run: records what it is shown, and answers its exchanges from the
 * queue, then from the standing answer, else with an abort. The hooks and step actions are called
 * directly by the run, so it stands still until they return.
 */
#include "tests/harness/ScriptedRunHost.h"

void ScriptedRunHost::answer(ExchangeAnswer answer, Action before)
{
    m_steps.append({answer, std::move(before)});
}

void ScriptedRunHost::answerAlways(ExchangeAnswer answer, Action before)
{
    m_always = Step{answer, std::move(before)};
}

void ScriptedRunHost::forget()
{
    // The standing answer, the hooks and wanted are kept as well as the queue.
    statuses.clear();
    asked.clear();
    captions.clear();
    rows.clear();
    messages.clear();
    media.clear();
    progress.clear();
    waits = 0;
    unexpected = 0;
}

QStringList ScriptedRunHost::askedTexts() const
{
    QStringList texts;
    for (const ExchangeRequest& request : asked)
        texts.append(request.text);
    return texts;
}

QStringList ScriptedRunHost::askedCauses() const
{
    QStringList causes;
    for (const ExchangeRequest& request : asked)
        causes.append(request.cause);
    return causes;
}

void ScriptedRunHost::LetLoopRun()
{
    if (onLoop)
        onLoop();
}

ExchangeAnswer ScriptedRunHost::AskForNextMedium(const ExchangeRequest& request)
{
    asked.append(request);
    std::optional<Step> step;
    if (!m_steps.isEmpty())
        step = m_steps.takeFirst();
    else if (m_always)
        step = m_always;
    if (!step) {
        ++unexpected;
        return ExchangeAnswer::Abort;
    }
    if (step->before)
        step->before(request);
    return step->answer;
}

void ScriptedRunHost::WaitForMedium(int ms)
{
    ++waits;
    if (onWait)
        onWait(ms);
}
