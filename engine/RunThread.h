#pragma once
#include "engine/RunHost.h"
#include "engine/RunResult.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

// Runs a copy run or a differential copy on a thread of its own and is its host there. What
// the run shows goes to a view on the thread that made this object (the window's): the status
// line and the bar at most a few dozen times a second, everything else in order. The run
// waits while the view answers an exchange or shows a message; the abort and the waits for a
// medium are answered here, so the view's thread never waits for the run or the medium.
class RunThread : public QObject, private RunHost {
    Q_OBJECT
public:
    explicit RunThread(RunView& view);
    // Aborts a run under way, answers what it waits for, and waits until it has ended.
    ~RunThread() override;

    // Starts Run on the run's thread; Ended gets its result on this object's thread.
    void Start(std::function<RunResult(RunHost&)> run, std::function<void(const RunResult&)> ended);
    // The user gave up the run: it ends at its next step.
    void Abort();
    // The mount table changed: a run that waits for a medium looks again at once.
    void MountsChanged();

private:
    bool Wanted() override;
    void LetLoopRun() override;
    void ShowStatus(const QString& text) override;
    void ShowProgress(const ProgressView& progress) override;
    void ShowCaption(const QString& caption) override;
    void RowChanged(int row, RowState state) override;
    void MediumChanged(const RemovableDrive& drive) override;
    ExchangeAnswer AskForNextMedium(const ExchangeRequest& request) override;
    void WaitForMedium(int ms) override;
    void ShowMessage(const QString& text) override;

    // Runs Call on this object's thread after what was posted before it, with the status
    // line and the bar as they are then.
    void Post(std::function<void()> call);
    // Posts a repaint of the status line and the bar, unless one is due already.
    void RequestRepaint();
    // On this object's thread: the status line and the bar, once a repaint is due.
    void RepaintWhenDue();
    void Repaint();
    // Posts Ask and waits for the answer it hands over; Unanswered when this object goes.
    template <class T> T Await(std::function<void(std::function<void(T)>)> ask, T unanswered);

    RunView& m_view;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_wanted{true};
    std::atomic<bool> m_closing{false};

    std::mutex m_mutex;               // guards what follows
    std::condition_variable m_changed;
    bool m_mountsChanged = false;
    std::optional<QString> m_status;  // not shown yet
    std::optional<ProgressView> m_progress;
    std::map<int, RowState> m_rows;   // each changed row's latest state, not shown yet
    bool m_repaintPosted = false;
    QElapsedTimer m_lastRepaint;      // on this object's thread
};
