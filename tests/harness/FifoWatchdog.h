#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Guards a test against a program that blocks opening a FIFO: after a grace time, the
// watchdog opens the FIFO's other end now and then, so a reader's open returns (and its read
// sees the end of the file) and a writer's open returns (and what it writes is caught). The
// test then fails on fired() instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& fifo, int graceMs = 3000);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return m_fired; }

private:
    void watch(int graceMs);

    QByteArray m_fifo;
    std::atomic<bool> m_fired = false;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
