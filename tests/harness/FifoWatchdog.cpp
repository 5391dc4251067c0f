#include "tests/harness/FifoWatchdog.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

FifoWatchdog::FifoWatchdog(const QString& fifo, int graceMs)
    : m_fifo(QFile::encodeName(fifo)), m_thread([this, graceMs] { watch(graceMs); })
{
}

FifoWatchdog::~FifoWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FifoWatchdog::watch(int graceMs)
{
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return m_stop; }))
        return;
    for (;;) {
        // A reader blocked opening it: the write end opens only while someone reads.
        const int writer = open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            m_fired = true;
            close(writer);
        }
        // A writer blocked opening it: let through by a read end, caught by what it writes.
        const int reader = open(m_fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool stop = m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
        char byte;
        if (reader >= 0 && read(reader, &byte, 1) > 0)
            m_fired = true;
        if (reader >= 0)
            close(reader);
        if (stop)
            return;
    }
}
