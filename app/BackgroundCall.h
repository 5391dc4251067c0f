#pragma once
#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Runs Work on a thread of its own and lets the message loop run until it has ended, so that
// a call that can block for long (the flush of a slow medium) never freezes the window.
// Work must not touch widgets.
template <class Work> auto CallInBackground(Work&& work) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<Result> result;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        Result value = work();
        std::lock_guard lock(mutex);
        result.emplace(std::move(value));
        done = true;
        ended.notify_one();
    });
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
                break;
        }
        QCoreApplication::processEvents();
    }
    worker.join();
    return std::move(*result);
}
