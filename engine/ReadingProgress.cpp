/*
 * Runs a long read on a worker thread while the calling thread keeps the status line current and
 * passes on a stop. The two share the progress object and a done flag guarded by a mutex.
 */
#include "engine/ReadingProgress.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
constexpr int kStatusMs = 100; // how often the progress is told

QString megabytes(quint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_s;
}
} // namespace

QString ReadingStatus(const QString& what, quint64 done, quint64 total, quint32 elapsedMs)
{
    QString text = what + u" "_s + megabytes(done) + u" / "_s + megabytes(total);
    if (elapsedMs > 0 && done > 0) {
        const double perSecond = double(done) * 1000.0 / elapsedMs;
        // Rounded to whole seconds: 12 of 40 MB in 400 ms is 30 MB/s, the other 28 MB need 0.93 s,
        // shown as 0:01.
        const qint64 left = total > done ? qint64(double(total - done) / perSecond + 0.5) : 0;
        text += u", "_s + megabytes(quint64(perSecond)) + u"/秒, 残り "_s
            + QString::asprintf("%lld:%02lld", left / 60, left % 60);
    }
    return text;
}

void WhileReading(Port& port, JobHost& host, const QString& what, quint64 total, ProofProgress& progress,
                  const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        work();
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    const quint32 start = port.GetTickCount();
    for (std::unique_lock lock(mutex); !done;) {
        // Unlocked while the host is called, so that a slow host does not hold up the worker's
        // end.
        lock.unlock();
        if (!host.Wanted())
            progress.stop = true;
        host.ShowStatus(ReadingStatus(what, quint64(progress.bytes.load()), total, port.GetTickCount() - start));
        lock.lock();
        // The predicate catches an end that was signalled while the lock was free, so no wake-up
        // is lost.
        ended.wait_for(lock, std::chrono::milliseconds(kStatusMs), [&done] { return done; });
    }
    worker.join();
}
