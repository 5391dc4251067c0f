#pragma once
#include "winglue/CopySession.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <atomic>
#include <future>
#include <span>
#include <utility>
#include <vector>

// A copy written under its temporary name, waiting for its batch to be committed. It owns
// its temporary: it moves, it is never copied.
struct PendingCopy {
    QByteArray source;
    QByteArray sourceRoot; // the source folder, below which the source was opened
    MediumPath destination;
    CopyResult result; // its temporary, identity and the source as it was copied
    bool replace = false;
    bool verify = false; // sampled back and compared with its source before it gets its name
    int tag = 0; // the caller's
};

// The copies of one medium that are not durable yet. A batch is committed as a whole: the
// medium is flushed, samples of the copies to be verified are read back and compared with
// their sources, the temporaries get their own names, the medium is flushed again; only then
// do its files count as copied. A batch is bounded by bytes, files (each holds a handle until
// then), time, and the time its flush would take at the medium's speed as the flushes of its
// batches so far measured it (a slow stick would otherwise hold the files of a whole batch of
// 64 MiB back from the history for half a minute). One batch may be committed on a thread of
// its own while the next one fills. Each batch is written, flushed and committed through the
// session of its medium.
class CopyBatch {
public:
    static constexpr qint64 kMaxBytes = 64 << 20;
    static constexpr qsizetype kMaxFiles = 8192;
    static constexpr qint64 kMaxMs = 500;
    static constexpr qint64 kMaxFlushMs = 2000; // at the medium's measured speed
    static constexpr qsizetype kCommitters = 4; // threads naming the copies, and reading large ones back
    static constexpr qsizetype kSmallFileReaders = 8; // threads reading many small copies back
    static constexpr qsizetype kFilesPerCommitter = 256; // at least
    // The session holds the temporaries of the batch filling and of the one in flight, and
    // the medium's folders and the read-backs.
    static_assert(2 * kMaxFiles + 4096 <= CopySession::kMaxHandles);
    static constexpr qint64 kVerifyPart = 16 << 20; // a large copy is read back in parts of this
    // Of each part only its first and its last bytes are read back: enough to find a medium
    // that keeps less than it claims while it is written (a file the file system placed past
    // what it keeps, or that ran past the medium's end and went on below). The proof of the
    // medium through a fresh mount reads every byte (MediumProver).
    static constexpr qint64 kVerifySample = 128 << 10;

    CopyBatch() = default;
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // The filling batch is written through Session: its flush mark is taken there unless the
    // batch has one on that medium already; before the first write of a batch, so that its
    // flush reports every error of its writes. Session lives until the batch is committed.
    void open(CopySession& session);
    void add(PendingCopy copy);
    // Whether a batch not yet committed holds a file whose name on a medium that ignores
    // letter case would be Dst's: it must have its name before Dst is written. (Names are
    // kept as hashes: one that two names share only commits a batch early.)
    bool holdsName(const MediumPath& dst) const;
    // The bytes, files or time of the filling batch reached their bound, or its flush would
    // take longer than kMaxFlushMs at the speed the medium's last flush had.
    bool due() const;
    // The bytes a second of the last flush of a batch's data on the medium being written; 0
    // while none was measured (or it was too quick to tell).
    qint64 flushRate() const { return m_flushRate.load(); }

    struct Outcome {
        std::vector<PendingCopy> committed;
        std::vector<std::pair<PendingCopy, CopyOutcome>> failed;
        bool flushed = true; // false when a flush failed
    };
    // Starts committing the filling batch on a thread of its own (after the one in flight
    // has been finished by the caller); the next copies fill a new batch.
    void startCommit();
    bool committing() const { return m_inFlight.valid(); }
    // The batch in flight, once committed; blocks until then. Empty when none is in flight.
    std::future<Outcome>& inFlight() { return m_inFlight; }
    Outcome takeInFlight();

private:
    struct Batch {
        CopySession* session = nullptr; // none before the first open
        FlushMark mark;
        QByteArray root;
        dev_t device = 0;
        std::vector<PendingCopy> copies;
        QSet<size_t> names; // hashes of the folded destination paths
        qint64 bytes = 0;
        QElapsedTimer started;
        std::atomic<qint64>* flushRate = nullptr; // told the speed of its data's flush
    };
    static Outcome commit(Batch batch);
    // Reads back the copies to be verified and compares them with their sources: how each
    // of Copies compares (Copied for those not verified). A copy read back in one part is
    // settled by the thread that read it, as soon as it is known, while that thread's other
    // reads are under way; its outcome is then the naming's.
    static std::vector<CopyOutcome> verifyAll(CopySession& session, std::span<PendingCopy> copies);
    // Settles each copy from From to To whose temporary still waits, its outcome in Outcomes.
    static void nameEach(CopySession& session, std::span<PendingCopy> copies, qsizetype from, qsizetype to,
                         std::vector<CopyOutcome>& outcomes);
    // Names Copy when Outcome says it is as its source, the naming's outcome then in
    // Outcome, and drops it else: its temporary is Named or Dropped.
    static void settle(CopySession& session, PendingCopy& copy, CopyOutcome& outcome);

    Batch m_filling;
    std::future<Outcome> m_inFlight;
    QSet<size_t> m_inFlightNames;
    std::atomic<qint64> m_flushRate = 0; // of the medium of RateRoot and RateDevice
    QByteArray m_rateRoot;
    dev_t m_rateDevice = 0;
};
