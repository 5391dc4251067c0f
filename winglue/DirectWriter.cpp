/*
 * A fixed set of aligned buffers circulates under one mutex: the caller takes a free one, fills it
 * and queues it as a job, and a worker writes it at its offset and frees it. One condition
 * variable serves all the waits. Each file needs start, then buffer and write in pairs, then
 * finish before the next start.
 */
#include "winglue/DirectWriter.h"
#include "winglue/AllBytes.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

DirectWriter::DirectWriter(qint64 chunk, int depth) : m_buffers(depth)
{
    for (char*& buffer : m_buffers) {
        buffer = static_cast<char*>(std::aligned_alloc(size_t(kDirectBlock), size_t(chunk)));
        if (buffer)
            m_free.push_back(buffer);
    }
    for (int i = 0; i < depth; ++i)
        m_threads.emplace_back([this] { work(); });
}

DirectWriter::~DirectWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (char* buffer : m_buffers)
        std::free(buffer);
}

bool DirectWriter::start(int out)
{
    std::lock_guard lock(m_mutex);
    m_out = out;
    m_error = 0;
    m_written = 0;
    return !m_free.empty(); // all of them, between files
}

char* DirectWriter::buffer()
{
    std::unique_lock lock(m_mutex);
    // An error ends this wait too, while jobs already queued still run and hand their buffers
    // back.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_error; });
    if (m_error)
        return nullptr;
    char* buffer = m_free.back();
    m_free.pop_back();
    return buffer;
}

void DirectWriter::write(char* buffer, qint64 bytes, qint64 at)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({buffer, bytes, at});
    }
    m_changed.notify_all();
}

int DirectWriter::finish()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: a job taken off it counts in m_writing until its write
    // returns.
    m_changed.wait(lock, [this] { return m_jobs.empty() && m_writing == 0; });
    return m_error;
}

qint64 DirectWriter::written()
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

void DirectWriter::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_done; });
        // Tested instead of m_done, so jobs still queued at destruction are written before the
        // threads end.
        if (m_jobs.empty())
            return;
        const Job job = m_jobs.front();
        m_jobs.pop_front();
        ++m_writing;
        const int out = m_out;
        lock.unlock();
        const int error = WriteAll(out, job.buffer, job.bytes, job.at) ? 0 : errno;
        lock.lock();
        --m_writing;
        if (error && !m_error)
            m_error = error;
        if (!error)
            m_written += job.bytes;
        m_free.push_back(job.buffer);
        m_changed.notify_all();
    }
}
