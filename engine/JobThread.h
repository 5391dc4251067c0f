#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QThread;

// Runs long jobs (a copy run, a folder walk, a size calculation), one at a time, on a thread
// of its own for an owner on another thread, the window's. What a job shows reaches the
// owner's thread by posts: ordered calls run in the order they were posted; latest-only calls
// (a status line, a bar, a row's state) are kept by key, the last one of each key winning,
// and run at most every IntervalMs, always before the next ordered call. The owner never
// waits for a job, except when this object goes.
class JobThread : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 40; // a screen shows a few dozen status lines a second

    JobThread();
    // Stops a job under way (one that awaits an answer gives up, no longer wanted) and waits
    // until it has ended.
    ~JobThread() override;

    // --- On the owner's thread ---
    // Starts Job on the job's thread (after the last job's thread is done); Ended then runs
    // on the owner's thread, after everything Job posted.
    void Start(std::function<void()> job, std::function<void()> ended = {});
    // Whether a job was started whose end has not yet been told.
    bool Busy() const { return m_busy; }
    // How many jobs were started: the number of the last one.
    quint64 Started() const { return m_started; }
    // The job is no longer wanted: it ends at its next step.
    void Stop();
    // A job that waits (Wait) looks again at once.
    void Wake();

    // --- On the job's thread ---
    // Whether the job is still wanted (on the owner's thread too: false from Stop until the
    // next Start).
    bool Wanted() const { return m_wanted; }
    // Waits up to Ms; returns early when woken or stopped.
    void Wait(int ms);
    // Call runs on the owner's thread, after what was posted before it.
    void Post(std::function<void()> call);
    // Call runs on the owner's thread soon, unless a later call of the same Key replaces it.
    void PostLatest(int key, std::function<void()> call);

private:
    // On the owner's thread: the latest calls, once their interval has passed.
    void RunLatestWhenDue();
    void RunLatest();
    void RunCalls(const std::map<int, std::function<void()>>& calls);

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_wanted{true};
    bool m_busy = false;   // the owner's
    quint64 m_started = 0; // jobs started, the owner's

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    bool m_woken = false;
    std::map<int, std::function<void()>> m_latest; // not run yet, by key
    bool m_latestPosted = false;
    QElapsedTimer m_lastLatest; // on the owner's thread
};
