/*
 * Runs a copy job on a worker thread and carries its reports to a view on another thread. Status,
 * progress and row states are kept as latest values under one mutex and drained by a throttled
 * repaint. Captions, medium changes, questions and the final result travel as queued calls, each
 * of which first shows the values still pending. A question blocks the worker on a promise until
 * the view answers or the object closes.
 */
#include "engine/RunThread.h"
#include "support/RepaintThrottle.h"

#include <QThread>
#include <QTimer>
#include <chrono>
#include <future>

RunThread::RunThread(RunView& view) : m_view(view) {}

RunThread::~RunThread()
{
    if (!m_thread)
        return;
    // Set before the wait below: this thread then handles no queued calls, so a worker waiting in
    // Await could get no answer and the two would wait for each other.
    m_closing = true;
    Abort();
    m_thread->wait();
}

void RunThread::Start(std::function<RunResult(RunHost&)> run, std::function<void(const RunResult&)> ended)
{
    if (m_thread)
        m_thread->wait(); // the last run has ended: its thread is done or about to be
    // Reset before the thread starts, so an abort or mount change left from the last run does not
    // reach this one.
    m_wanted = true;
    m_mountsChanged = false;
    m_thread.reset(QThread::create([this, run = std::move(run), ended = std::move(ended)] {
        const RunResult result = run(*this);
        Post([ended, result] { ended(result); });
    }));
    m_thread->start();
}

void RunThread::Abort()
{
    // Taken although the flag is atomic: a change between the waiter's test and its sleep would
    // otherwise miss the notification.
    std::lock_guard lock(m_mutex);
    m_wanted = false;
    m_changed.notify_all();
}

void RunThread::MountsChanged()
{
    std::lock_guard lock(m_mutex);
    m_mountsChanged = true;
    m_changed.notify_all();
}

bool RunThread::Wanted()
{
    return m_wanted;
}

void RunThread::LetLoopRun()
{
    // The view's loop runs on its own thread.
}

void RunThread::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, [this, call = std::move(call)] {
        Repaint();
        call();
    }, Qt::QueuedConnection);
}

void RunThread::RequestRepaint()
{
    // Under m_mutex.
    if (m_repaintPosted)
        return;
    // Stays set until Repaint takes the values; reports made meanwhile replace them without
    // queueing another call.
    m_repaintPosted = true;
    QMetaObject::invokeMethod(this, [this] { RepaintWhenDue(); }, Qt::QueuedConnection);
}

void RunThread::RepaintWhenDue()
{
    // An invalid timer, before the first repaint, gives a wait of 0. Were the interval 40 ms with
    // 15 ms elapsed, the wait would be 25 ms.
    const qint64 wait = RepaintThrottle::IntervalMs(RepaintThrottle::StatusLine)
        - (m_lastRepaint.isValid() ? m_lastRepaint.elapsed() : RepaintThrottle::IntervalMs(RepaintThrottle::StatusLine));
    if (wait > 0)
        QTimer::singleShot(int(wait), this, [this] { Repaint(); });
    else
        Repaint();
}

void RunThread::Repaint()
{
    std::optional<QString> status;
    std::optional<ProgressView> progress;
    std::map<int, RowState> rows;
    {
        // The values are moved out under the lock and shown after it is released, so the worker
        // can go on reporting while the view draws.
        std::lock_guard lock(m_mutex);
        status = std::exchange(m_status, std::nullopt);
        progress = std::exchange(m_progress, std::nullopt);
        rows = std::exchange(m_rows, {});
        m_repaintPosted = false;
    }
    // A call from Post may have shown everything before the timer fired.
    if (!status && !progress && rows.empty())
        return;
    m_lastRepaint.start();
    if (status)
        m_view.ShowStatus(*status);
    if (progress)
        m_view.ShowProgress(*progress);
    for (const auto& [row, state] : rows)
        m_view.RowChanged(row, state);
}

void RunThread::ShowStatus(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_status = text;
    RequestRepaint();
}

void RunThread::ShowProgress(const ProgressView& progress)
{
    std::lock_guard lock(m_mutex);
    m_progress = progress;
    RequestRepaint();
}

void RunThread::ShowCaption(const QString& caption)
{
    Post([this, caption] { m_view.ShowCaption(caption); });
}

void RunThread::RowChanged(int row, RowState state)
{
    std::lock_guard lock(m_mutex);
    m_rows[row] = state;
    RequestRepaint();
}

void RunThread::MediumChanged(const RemovableDrive& drive)
{
    Post([this, drive] { m_view.MediumChanged(drive); });
}

template <class T> T RunThread::Await(std::function<void(std::function<void(T)>)> ask, T unanswered)
{
    // Shared because std::function needs a copyable callable and a promise only moves; it also
    // outlives an Await that returned early.
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> answered = answer->get_future();
    Post([ask = std::move(ask), answer] {
        ask([answer](T value) { answer->set_value(value); });
    });
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (m_closing)
            return unanswered;
    return answered.get();
}

ExchangeAnswer RunThread::AskForNextMedium(const ExchangeRequest& request)
{
    return Await<ExchangeAnswer>(
        [this, request](std::function<void(ExchangeAnswer)> answered) {
            m_view.AskForNextMedium(request, std::move(answered));
        },
        ExchangeAnswer::Abort);
}

void RunThread::ShowMessage(const QString& text)
{
    (void)Await<bool>(
        [this, text](std::function<void(bool)> seen) {
            m_view.ShowMessage(text);
            seen(true);
        },
        false);
}

void RunThread::WaitForMedium(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_mountsChanged || !m_wanted; });
    // Consumes the change: one that came before the wait ends it at once, but only once.
    m_mountsChanged = false;
}
