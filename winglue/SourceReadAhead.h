#pragma once
#include "winglue/SourceFiles.h"

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <thread>

// Reads the next small sources of a run on a thread of its own while the copy writes the
// current one: each is opened below its root, read whole between two looks at its state
// that agree, and closed again. A source it could not read so is left to the copy, which
// opens it itself and tells why.
class SourceReadAhead {
public:
    static constexpr qint64 kMaxSize = 64 << 10; // files read whole: at most this large
    static constexpr size_t kDepth = 64;         // files read ahead at most

    struct Source {
        struct stat st {}; // as it was read, and still after
        QByteArray bytes;
    };

    SourceReadAhead();
    ~SourceReadAhead();
    SourceReadAhead(const SourceReadAhead&) = delete;
    SourceReadAhead& operator=(const SourceReadAhead&) = delete;

    // Src below Root as it was read ahead, waiting for it if it is being read; none when it
    // is not the next one asked for or could not be read whole.
    std::optional<Source> take(const QByteArray& src, const QByteArray& root);
    // The sources to come after the current one, in order, below Root: read ahead as far as
    // the depth goes. Files the reading did not expect start it anew; none changes nothing.
    void ask(std::span<const QByteArray> next, const QByteArray& root);

private:
    struct Entry {
        QByteArray src;
        QByteArray root;
        bool done = false;  // read, or found not to be read whole
        bool whole = false; // Read holds it
        Source read;
    };
    void work();
    std::optional<Source> read(const QByteArray& src, const QByteArray& root);

    std::mutex m_mutex;
    std::condition_variable m_asked; // an entry to read, or the end
    std::condition_variable m_read;  // an entry was read
    std::deque<Entry> m_entries;     // asked for, in order; the first ones read
    size_t m_reading = 0;            // the first entry not read yet
    quint64 m_generation = 0;        // counts the times the entries started anew
    bool m_stop = false;
    SourceFiles m_files; // the reading thread's
    std::thread m_thread;
};
