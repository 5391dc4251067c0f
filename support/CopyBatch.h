#pragma once
#include "winglue/Port.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>

// A copy written under its temporary name, waiting for its batch to be committed.
struct PendingCopy {
    QByteArray source;
    MediumPath destination;
    CopyResult result; // its temporary, identity and the source as it was copied
    bool replace = false;
    int tag = 0; // the caller's
};

// The copies of one medium that are not durable yet. A batch is committed as a whole: the
// medium is flushed, the temporaries get their own names, the medium is flushed again; only
// then do its files count as copied. A batch is bounded by bytes and time.
class CopyBatch {
public:
    static constexpr qint64 kMaxBytes = 64 << 20;
    static constexpr qint64 kMaxMs = 1000;

    explicit CopyBatch(Port& port) : m_port(port) {}

    // Opens the flush handle on Medium unless it is open there already; before the first
    // write of a batch, so that the flush reports every error of the batch's writes.
    void open(const RemovableDrive& medium);
    const QByteArray& root() const { return m_root; }
    bool isEmpty() const { return m_pending.isEmpty(); }
    qsizetype size() const { return m_pending.size(); }
    void add(const PendingCopy& copy);
    // Whether the batch holds a file whose name on a medium that ignores letter case would
    // be Dst's: such a file must be committed before Dst is written.
    bool holdsName(const MediumPath& dst) const;
    // The bytes or time of the batch reached their bound.
    bool due() const;

    struct Outcome {
        QList<PendingCopy> committed;
        QList<QPair<PendingCopy, CopyOutcome>> failed;
        bool flushed = true; // false when a flush failed
    };
    // Flush, rename, flush; closes the handle. Blocks for as long as the medium takes, so it
    // is run off the user-interface thread. Safe to call when empty (still flushes).
    Outcome commit();

private:
    Port& m_port;
    MediumHandle m_handle;
    QByteArray m_root;
    dev_t m_device = 0;
    QList<PendingCopy> m_pending;
    QSet<QByteArray> m_names; // folded destination paths of the pending copies
    qint64 m_bytes = 0;
    QElapsedTimer m_started;
};
