#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The files of the rows a differential copy compares, each with its history line as its
// directory entry gives it now. A few threads of its own search the rows' folders and read
// the entries ahead of the run that compares them, a bounded number of files ahead; the
// rows are taken in order.
class RowSearch {
public:
    // The files of one row, in the order the search lists them.
    class Row {
    public:
        size_t size() const { return m_files.size(); }
        // The file's history line; it begins with the file's path.
        QByteArrayView line(size_t i) const;
        QByteArray path(size_t i) const;
        quint64 bytes(size_t i) const { return m_files[i].bytes; }
        // Whether each mask's search read the folder to its end.
        bool readable = true;

    private:
        friend class RowSearch;
        struct File {
            qsizetype lineEnd;    // in m_lines; the line starts where the one before ends
            qsizetype pathLength;
            quint64 bytes;
        };
        QByteArray m_lines; // one after the other, without line ends
        std::vector<File> m_files;
    };

    // Starts searching Rows (folders relative to Source, as FindFiles takes them) for the
    // files of every mask, each file once, as the copy commands take them.
    RowSearch(const QByteArray& source, const QByteArrayList& rows, const QStringList& masks);
    // Stops the search; a thread finishes the folder it reads.
    ~RowSearch();
    RowSearch(const RowSearch&) = delete;
    RowSearch& operator=(const RowSearch&) = delete;

    // The next row, once it is searched. Throws what a search of a thread threw.
    Row next();

    // How far the threads search ahead of the rows taken, and how many there are at most.
    static constexpr size_t kFilesAhead = 1 << 12;
    static constexpr qsizetype kRowsAhead = 64;
    static constexpr unsigned kThreads = 4;

private:
    void work();
    Row search(const QByteArray& row) const;

    const QByteArray m_source;
    const QByteArrayList m_rows;
    const QStringList m_masks;

    std::mutex m_mutex; // guards what follows
    std::condition_variable m_changed;
    std::deque<std::optional<Row>> m_ahead; // rows from m_taken on, as they are searched
    qsizetype m_taken = 0;                  // rows handed to next()
    qsizetype m_claimed = 0;                // rows a thread has begun
    size_t m_filesAhead = 0;                // files of the rows searched and not taken
    std::exception_ptr m_failure;           // what a search threw
    std::atomic<bool> m_stopping{false};
    std::vector<std::thread> m_threads;
};
