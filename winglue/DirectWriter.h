#pragma once
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Writes files past the page cache: chunks of whole blocks with direct writes, a few at a
// time on threads of their own while the next chunks are read. Its threads and aligned
// buffers serve one file after another, so a run pays for them once.
class DirectWriter {
public:
    DirectWriter(qint64 chunk, int depth);
    ~DirectWriter();
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // The next file to be written, open for direct writes; what came of the last one is
    // forgotten. False when there was no memory for a single buffer.
    bool start(int out);
    // A buffer of a chunk's bytes to fill; none once a write of this file has failed.
    char* buffer();
    // Writes Bytes of Buffer at At; the buffer is free again once it is written.
    void write(char* buffer, qint64 bytes, qint64 at);
    // Waits for this file's writes; the errno of the first that failed, 0 when none.
    int finish();
    // Bytes of this file written so far.
    qint64 written();

private:
    struct Job {
        char* buffer;
        qint64 bytes;
        qint64 at;
    };
    void work();

    int m_out = -1;
    std::vector<char*> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char*> m_free;
    std::deque<Job> m_jobs;
    int m_writing = 0;
    int m_error = 0;
    qint64 m_written = 0;
    bool m_done = false;
    std::vector<std::thread> m_threads;
};
