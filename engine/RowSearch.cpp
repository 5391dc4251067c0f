/*
 * Worker threads claim rows in list order, search each folder with the mutex released and put the
 * result into that row's slot in m_ahead. next() takes slots from the front only, so rows come out
 * in order however the searches finish. One condition variable serves both directions: a filled
 * slot wakes next(), and a taken row wakes workers waiting for room. next() may be called at most
 * once for each row passed in.
 */
#include "engine/RowSearch.h"
#include "support/FileDir.h"
#include "support/FolderEntries.h"
#include "support/History.h"
#include "support/RowFiles.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace {
// What a line mostly holds after its path: two commas, a size of up to ten digits and a time.
constexpr qsizetype kLineBytesPastPath = 31;
}

QByteArrayView RowSearch::Row::line(size_t i) const
{
    const qsizetype start = i == 0 ? 0 : m_files[i - 1].lineEnd;
    return QByteArrayView(m_lines.constData() + start, m_files[i].lineEnd - start);
}

QByteArray RowSearch::Row::path(size_t i) const
{
    return line(i).first(m_files[i].pathLength).toByteArray();
}

RowSearch::RowSearch(const QByteArray& source, const QByteArrayList& rows, const QStringList& masks)
    : m_source(source), m_rows(rows), m_masks(masks)
{
    // hardware_concurrency() may return 0, hence the floor of 1. Two rows on eight cores get two
    // threads; no rows get none.
    const unsigned threads = std::min({kThreads, std::max(std::thread::hardware_concurrency(), 1u),
                                       static_cast<unsigned>(std::min<qsizetype>(rows.size(), kThreads))});
    try {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads, or none: next() then searches on the caller's thread.
    }
}

RowSearch::~RowSearch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

RowSearch::Row RowSearch::next()
{
    std::unique_lock lock(m_mutex);
    if (m_threads.empty())
        return search(m_rows[m_taken++]);
    // A failure wins over rows that are already searched, and it stays set, so later calls throw
    // too.
    m_changed.wait(lock, [this] { return m_failure || (!m_ahead.empty() && m_ahead.front()); });
    if (m_failure)
        std::rethrow_exception(m_failure);
    Row row = std::move(*m_ahead.front());
    m_ahead.pop_front();
    ++m_taken;
    m_filesAhead -= row.size();
    m_changed.notify_all();
    return row;
}

void RowSearch::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Files count only once their row is searched, so rows under way can overshoot
        // kFilesAhead. This cannot stall: with m_ahead empty m_filesAhead is 0, and a claimed row
        // is finished without waiting for room.
        m_changed.wait(lock, [this] {
            return m_stopping || m_claimed == m_rows.size()
                || (m_filesAhead < kFilesAhead && m_claimed - m_taken < kRowsAhead);
        });
        if (m_stopping || m_claimed == m_rows.size())
            return;
        const qsizetype index = m_claimed++;
        m_ahead.emplace_back(); // m_ahead holds the rows from m_taken to m_claimed
        lock.unlock();
        std::optional<Row> row;
        std::exception_ptr failure;
        try {
            row = search(m_rows[index]);
        } catch (...) {
            failure = std::current_exception(); // no memory: the run ends with it
        }
        lock.lock();
        if (failure) {
            m_failure = failure;
            m_changed.notify_all();
            return;
        }
        m_filesAhead += row->size();
        // m_taken may have moved during the search, so the slot is worked out now: row 6 with 5
        // taken is slot 1. Row 6 itself cannot have been taken, as its slot was still empty.
        m_ahead[size_t(index - m_taken)] = std::move(row);
        m_changed.notify_all();
    }
}

RowSearch::Row RowSearch::search(const QByteArray& folder) const
{
    Row row;
    FileList found;
    row.readable = RowFiles(m_source, folder, m_masks, found);
    FolderEntries entries;
    row.m_files.reserve(size_t(found.size()));
    qsizetype pathBytes = 0;
    for (const QByteArray& path : found.paths())
        pathBytes += path.size();
    row.m_lines.reserve(pathBytes + found.size() * kLineBytesPastPath);
    for (const QByteArray& path : found.paths()) {
        // Read without the mutex, which is why m_stopping is atomic.
        if (m_stopping)
            break;
        // A file gone since the search has nothing left to copy.
        if (const std::optional<FindData> entry = entries.entryOf(path)) {
            AppendLogLine(row.m_lines, path, *entry);
            row.m_files.push_back({row.m_lines.size(), path.size(), entry->size});
        }
    }
    return row;
}
