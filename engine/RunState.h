#pragma once
#include "engine/RunHost.h"
#include "engine/RunPlan.h"
#include "support/RepaintThrottle.h"
#include "support/RunProgress.h"

#include <atomic>

// What the parts of one run share: the plan, the host, the run's state under the names the
// program's design gives it, the status line and the bar. On the run's own thread, except
// FFolderIndex, which the window may ask while the run goes.
class RunState {
public:
    RunState(Port& port, RunHost& host, const RunPlan& plan);
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    const RunPlan& plan() const { return m_plan; }
    RunHost& host() { return m_host; }

    // Whether the run goes on: not aborted in the exchange dialog, and still wanted.
    bool Running();
    void SetStatus(const QString& text);
    // The status line as the run last set it.
    const QString& Status() const { return m_status; }
    // The progress bar spans the run's bytes from now on.
    void StartProgress(qint64 totalBytes);
    // The bar shows the run's progress: a few times a second, or Now.
    void ShowProgress(bool now);
    RunProgress& Progress() { return m_progress; }
    // Asks the host for the next medium and waits for the answer, the status line saying so
    // meanwhile; Abort when the run is no longer wanted meanwhile.
    ExchangeAnswer AskForNextMedium(const ExchangeRequest& request);
    // Shows the host a message and waits until the user has seen it, or the run is no longer
    // wanted.
    void ShowMessage(const QString& text);

    bool FRunning = true;               // false once the user aborted in the exchange dialog
    std::atomic<qint32> FFolderIndex{0}; // the row being copied
    qint32 FMediaNo = 1;                // the medium being filled, counted from 1
    quint32 FStartTick = 0;             // when the medium being filled was started
    QString FLogFile;                   // the history file; empty for none

private:
    Port& m_port;
    RunHost& m_host;
    const RunPlan& m_plan;
    QString m_status;
    RunProgress m_progress;     // of the whole run, by bytes
    RepaintThrottle m_throttle; // of the progress bar
};
