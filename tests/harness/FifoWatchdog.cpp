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
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; })) {
        // Succeeds only while someone has the FIFO open for reading.
        const int fd = open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_fired = true;
            close(fd);
        }
    }
}
