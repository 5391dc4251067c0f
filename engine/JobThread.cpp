/*
 * Carries one job at a time on a thread of its own and brings its calls back to the owner's thread
 * as queued events. The mutex guards the wake flag and the map of latest-only calls, which both
 * threads touch; the busy flag and the interval timer belong to the owner's thread alone. A job
 * ends by itself once it sees it is no longer wanted: Stop only clears the flag and wakes a
 * waiting job.
 */
#include "engine/JobThread.h"

#include <QThread>
#include <QTimer>

JobThread::JobThread() = default;

JobThread::~JobThread()
{
    if (!m_thread)
        return;
    Stop();
    m_thread->wait();
}

void JobThread::Start(std::function<void()> job, std::function<void()> ended)
{
    if (m_thread)
        m_thread->wait(); // the last job has ended: its thread is done or about to be
    m_wanted = true;
    m_woken = false;
    m_busy = true;
    // The number tells a late end from the current one: if job 1's end is delivered after job 2
    // began, 1 differs from 2 and the busy flag stays set.
    const quint64 started = ++m_started;
    m_thread.reset(QThread::create([this, started, job = std::move(job), ended = std::move(ended)] {
        job();
        Post([this, started, ended] {
            if (started == m_started) // else a later job is under way
                m_busy = false;
            if (ended)
                ended();
        });
    }));
    m_thread->start();
}

void JobThread::Stop()
{
    // Changed under the lock, so a job between checking its condition and falling asleep cannot
    // miss the wake-up.
    std::lock_guard lock(m_mutex);
    m_wanted = false;
    m_changed.notify_all();
}

void JobThread::Wake()
{
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

void JobThread::Wait(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_woken || !m_wanted; });
    // A wake is used up here; one that came before the wait makes it return at once.
    m_woken = false;
}

void JobThread::Post(std::function<void()> call)
{
    // The latest-only calls posted before it run first, and only those.
    std::map<int, std::function<void()>> before;
    {
        std::lock_guard lock(m_mutex);
        before = std::exchange(m_latest, {});
    }
    QMetaObject::invokeMethod(this, [this, before = std::move(before), call = std::move(call)] {
        RunCalls(before);
        call();
    }, Qt::QueuedConnection);
}

void JobThread::PostLatest(int key, std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    m_latest[key] = std::move(call);
    // One queued event serves all keys; until it has run, a newer call only replaces its entry in
    // the map.
    if (m_latestPosted)
        return;
    m_latestPosted = true;
    QMetaObject::invokeMethod(this, [this] { RunLatestWhenDue(); }, Qt::QueuedConnection);
}

void JobThread::RunLatestWhenDue()
{
    // With 15 ms gone since the last calls ran, the next ones wait 25 ms more.
    const qint64 wait = m_lastLatest.isValid() ? kIntervalMs - m_lastLatest.elapsed() : 0;
    if (wait > 0)
        QTimer::singleShot(int(wait), this, [this] { RunLatest(); });
    else
        RunLatest();
}

void JobThread::RunLatest()
{
    std::map<int, std::function<void()>> latest;
    {
        std::lock_guard lock(m_mutex);
        latest = std::exchange(m_latest, {});
        m_latestPosted = false;
    }
    RunCalls(latest);
}

void JobThread::RunCalls(const std::map<int, std::function<void()>>& calls)
{
    // An empty map, as after an ordered call took the entries along, does not restart the
    // interval.
    if (calls.empty())
        return;
    m_lastLatest.start();
    for (const auto& [key, call] : calls)
        call();
}
