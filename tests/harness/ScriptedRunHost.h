#pragma once
#include "engine/RunHost.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

// A stand-in for whoever runs a copy: it records what the run shows and answers each
// exchange from a script at once, as a user at the window would. An exchange with no step
// left counts as unexpected and is aborted.
class ScriptedRunHost : public RunHost {
public:
    using Action = std::function<void(const ExchangeRequest& request)>;
    // The next exchange runs Before (take the medium out, put another in), then answers.
    void answer(ExchangeAnswer answer, Action before = {});
    // Every further exchange, without limit.
    void answerAlways(ExchangeAnswer answer, Action before = {});

    // What the run showed and asked, in order.
    QStringList statuses;
    QList<ExchangeRequest> asked;
    QStringList captions;
    QList<std::pair<int, RowState>> rows;
    QStringList messages;
    QList<RemovableDrive> media; // the drives the chosen one followed
    QList<ProgressView> progress;
    int waits = 0;      // waits for a medium
    int unexpected = 0; // exchanges with no step left
    // Forgets what a run showed and asked, for the next run; the script stays.
    void forget();
    // The texts of the exchanges asked.
    QStringList askedTexts() const;
    QStringList askedCauses() const;

    // Runs each time the run asks whether it is still wanted: at each of its steps.
    std::function<void()> onStep;
    // Runs at each wait for a medium of Ms; by default the wait passes at once.
    std::function<void(int ms)> onWait;
    // Whether the user still wants the run: false aborts it at its next step.
    bool wanted = true;

    bool Wanted() override;
    void ShowStatus(const QString& text) override { statuses.append(text); }
    void ShowProgress(const ProgressView& view) override { progress.append(view); }
    void ShowCaption(const QString& caption) override { captions.append(caption); }
    void RowChanged(int row, RowState state) override { rows.append({row, state}); }
    void MediumChanged(const RemovableDrive& drive) override { media.append(drive); }
    void AskForNextMedium(const ExchangeRequest& request, std::function<void(ExchangeAnswer)> answered) override;
    void WaitForMedium(int ms) override;
    void ShowMessage(const QString& text, std::function<void()> seen) override;

private:
    struct Step {
        ExchangeAnswer answer;
        Action before;
    };
    QList<Step> m_steps;
    std::optional<Step> m_always;
};
