/*
 * Plays the user's side of a run: it records each call and replies before returning, so the run
 * goes on without an event loop. Queued steps are used up first, then the standing answer.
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
    // The hooks and `wanted` keep their values too: a run aborted through `wanted` needs it set
    // back before the next.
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

bool ScriptedRunHost::Wanted()
{
    // The hook comes first, so a change it makes to `wanted` counts in this same call.
    if (onStep)
        onStep();
    return wanted;
}

void ScriptedRunHost::ShowMessage(const QString& text, std::function<void()> seen)
{
    messages.append(text);
    seen();
}

void ScriptedRunHost::AskForNextMedium(const ExchangeRequest& request, std::function<void(ExchangeAnswer)> answered)
{
    asked.append(request);
    std::optional<Step> step;
    // The step is copied out, so its action may itself script further answers.
    if (!m_steps.isEmpty())
        step = m_steps.takeFirst();
    else if (m_always)
        step = m_always;
    if (!step) {
        ++unexpected;
        answered(ExchangeAnswer::Abort);
        return;
    }
    if (step->before)
        step->before(request);
    answered(step->answer);
}

void ScriptedRunHost::WaitForMedium(int ms)
{
    ++waits;
    if (onWait)
        onWait(ms);
}
