/*
 * Keeps a queue of small sources that one worker thread reads in order while the caller is busy
 * with another file. ask() fills the queue, work() reads outside the lock and marks entries done,
 * and take() hands out the front one. m_reading splits the queue into read and unread entries; the
 * mutex guards both, and the generation number tells work() that its entry was thrown away.
 */
#include "winglue/SourceReadAhead.h"
#include "winglue/AllBytes.h"
#include "winglue/LongPath.h"

// The thread starts here, so m_thread has to stay the last member: work() uses the others at once.
SourceReadAhead::SourceReadAhead() : m_thread(&SourceReadAhead::work, this) {}

SourceReadAhead::~SourceReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_asked.notify_one();
    m_thread.join();
}

std::optional<SourceReadAhead::Source> SourceReadAhead::take(const QByteArray& src, const QByteArray& root)
{
    std::unique_lock lock(m_mutex);
    if (m_entries.empty() || m_entries.front().src != src || m_entries.front().root != root)
        return std::nullopt;
    m_read.wait(lock, [this] { return m_entries.front().done; });
    Entry entry = std::move(m_entries.front());
    m_entries.pop_front();
    // The entry taken was a read one, so the count of read entries shrinks with it.
    --m_reading;
    if (!entry.whole)
        return std::nullopt;
    return std::move(entry.read);
}

void SourceReadAhead::ask(std::span<const QByteArray> next, const QByteArray& root)
{
    if (next.empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        const size_t queued = m_entries.size();
        // The queue has to be the start of Next; only its two ends are compared. With 3 queued,
        // they must equal next[0] and next[2].
        const bool expected = queued <= next.size()
            && (queued == 0
                || (m_entries.front().src == next[0] && m_entries.back().src == next[queued - 1]
                    && m_entries.front().root == root));
        if (!expected) { // another list, or files skipped: what is read ahead is not wanted
            m_entries.clear();
            m_reading = 0;
            ++m_generation;
        }
        for (size_t i = m_entries.size(); i < std::min(next.size(), kDepth); ++i)
            m_entries.push_back({.src = next[i], .root = root, .read = {}});
        if (m_reading == m_entries.size())
            return;
    }
    m_asked.notify_one();
}

void SourceReadAhead::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_asked.wait(lock, [this] { return m_stop || m_reading < m_entries.size(); });
        if (m_stop)
            return;
        const Entry& entry = m_entries[m_reading];
        // Copies, since ask() may clear the entry once the lock is released.
        const QByteArray src = entry.src;
        const QByteArray root = entry.root;
        const quint64 generation = m_generation;
        lock.unlock();
        std::optional<Source> source = read(src, root);
        lock.lock();
        if (generation != m_generation)
            continue; // started anew while it was read
        // take() may have removed earlier entries meanwhile: if entry 3 was being read and two
        // were taken, m_reading is now 1 and still names it.
        Entry& done = m_entries[m_reading++];
        done.done = true;
        done.whole = source.has_value();
        if (source)
            done.read = std::move(*source);
        m_read.notify_one();
    }
}

std::optional<SourceReadAhead::Source> SourceReadAhead::read(const QByteArray& src, const QByteArray& root)
{
    bool folderUnreadable = false;
    const FileHandle in(m_files.open(src, root, &folderUnreadable));
    Source source;
    struct stat after;
    if (!in.valid() || fstat(in.fd(), &source.st) != 0 || !S_ISREG(source.st.st_mode)
        || source.st.st_size > kMaxSize)
        return std::nullopt;
    source.bytes.resize(source.st.st_size);
    if (!ReadAll(in.fd(), source.bytes.data(), source.st.st_size) || fstat(in.fd(), &after) != 0
        || !SameContent(source.st, after))
        return std::nullopt;
    return source;
}
