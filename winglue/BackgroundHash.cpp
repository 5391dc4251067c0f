/*
 * Runs SHA-256 over whole files on up to four worker threads that share one queue under one mutex.
 * A caller hands over an open file and gets a future; a worker takes the oldest job, reads the
 * file piece by piece, lets go of it and fulfils the promise. A count of unfinished jobs lets a
 * caller wait for all of them.
 */
#include "winglue/BackgroundHash.h"
#include "winglue/AllBytes.h"
#include "winglue/ContentHash.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
constexpr qint64 kPiece = 1 << 20; // one read
constexpr int kHashers = 4;

struct Job {
    FileHandle file;
    qint64 size = 0;
    std::promise<QByteArray> digest;
};

// Reads at explicit offsets, so the descriptor's own position does not matter. A size of 2.5 MiB
// takes reads of 1, 1 and 0.5 MiB; a size of 0 reads nothing and gives the digest of no bytes,
// unlike the empty array of a failed read.
QByteArray hashWhole(int fd, qint64 size, char* buffer)
{
    Sha256 hash;
    for (qint64 done = 0; done < size;) {
        const qint64 want = std::min(kPiece, size - done);
        if (!ReadAll(fd, buffer, want, done))
            return {};
        hash.add(buffer, want);
        done += want;
    }
    return hash.digest();
}

// The threads and what waits for them; they end with the process's static objects.
class Hashers {
public:
    static Hashers& instance()
    {
        static Hashers hashers;
        return hashers;
    }

    std::future<QByteArray> add(FileHandle file, qint64 size)
    {
        Job job{std::move(file), size, {}};
        std::future<QByteArray> digest = job.digest.get_future();
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_pending;
            // Threads start on demand: one more only while fewer than four exist and none is idle.
            if (m_threads.size() < size_t(kHashers) && m_idle == 0)
                m_threads.emplace_back([this] { work(); });
        }
        m_changed.notify_one();
        return digest;
    }

    void await()
    {
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [this] { return m_pending == 0; });
    }

    ~Hashers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    Hashers() = default;

    void work()
    {
        const std::unique_ptr<char[]> buffer(new char[size_t(kPiece)]);
        std::unique_lock lock(m_mutex);
        while (true) {
            ++m_idle;
            m_changed.wait(lock, [this] { return m_done || !m_jobs.empty(); });
            --m_idle;
            // The queue is empty here only once m_done is set, so jobs still queued at shutdown
            // are hashed first.
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            const QByteArray digest = hashWhole(job.file.fd(), job.size, buffer.get());
            job.file.reset(); // before it is told: the file goes once nothing holds it
            job.digest.set_value(digest);
            lock.lock();
            // Counted down after the promise is set, so await() also covers jobs already taken off
            // the queue.
            if (--m_pending == 0)
                m_drained.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_drained; // told when no job is left
    int m_pending = 0;                 // jobs given and not yet done
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_done = false;
};
} // namespace

std::future<QByteArray> HashInBackground(FileHandle file, qint64 size)
{
    return Hashers::instance().add(std::move(file), size);
}

void AwaitBackgroundHashes()
{
    Hashers::instance().await();
}
