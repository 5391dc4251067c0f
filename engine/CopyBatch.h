#pragma once
#include "winglue/MediumFolders.h"
#include "winglue/Port.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <future>
#include <span>

// A copy written under its temporary name, waiting for its batch to be committed.
struct PendingCopy {
    QByteArray source;
    QByteArray sourceRoot; // the source folder, below which the source was opened
    MediumPath destination;
    CopyResult result; // its temporary, identity and the source as it was copied
    bool replace = false;
    bool verify = false; // read back and compared with its source before it gets its name
    int tag = 0; // the caller's
};

// The copies of one medium that are not durable yet. A batch is committed as a whole: the
// medium is flushed, the copies to be verified are read back and compared with their sources,
// the temporaries get their own names, the medium is flushed again; only then do its files
// count as copied. A batch is bounded by bytes, files (each holds a handle
// until then) and time. One batch may be committed on a thread of its own while the next one
// fills.
class CopyBatch {
public:
    static constexpr qint64 kMaxBytes = 64 << 20;
    static constexpr qsizetype kMaxFiles = 8192;
    static constexpr qint64 kMaxMs = 500;
    static constexpr qsizetype kCommitters = 4; // threads naming the copies, and reading large ones back
    static constexpr qsizetype kSmallFileReaders = 8; // threads reading many small copies back
    static constexpr qsizetype kFilesPerCommitter = 256; // at least
    // The handles a run holds at most: those of the batch filling and of the one in flight,
    // and room for the medium's folders and the read-backs.
    static constexpr qsizetype kMaxHandles = 2 * kMaxFiles + 4096;
    static constexpr qint64 kVerifyPart = 16 << 20; // a large copy is read back in parts of this

    // Folders: the run's open folders, which the commits use too.
    CopyBatch(Port& port, MediumFolders& folders) : m_port(port), m_folders(folders) {}
    ~CopyBatch();

    // Opens the flush handle on Medium unless the filling batch has it open there already;
    // before the first write of a batch, so that its flush reports every error of its writes.
    void open(const RemovableDrive& medium);
    void add(const PendingCopy& copy);
    // Whether a batch not yet committed holds a file whose name on a medium that ignores
    // letter case would be Dst's: it must have its name before Dst is written. (Names are
    // kept as hashes: one that two names share only commits a batch early.)
    bool holdsName(const MediumPath& dst) const;
    // The bytes or time of the filling batch reached their bound.
    bool due() const;

    struct Outcome {
        QList<PendingCopy> committed;
        QList<QPair<PendingCopy, CopyOutcome>> failed;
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
        MediumHandle handle;
        QByteArray root;
        dev_t device = 0;
        QList<PendingCopy> copies;
        QSet<size_t> names; // hashes of the folded destination paths
        qint64 bytes = 0;
        QElapsedTimer started;
    };
    static Outcome commit(Port& port, MediumFolders& folders, Batch batch);
    // Reads back the copies to be verified and compares them with their sources: how each
    // of Copies compares (Copied for those not verified). A copy read back in one part is
    // settled by the thread that read it, as soon as it is known, while that thread's other
    // reads are under way; its outcome is then the naming's.
    static std::vector<CopyOutcome> verifyAll(Port& port, MediumFolders& folders, std::span<PendingCopy> copies);
    // Settles each copy from From to To not settled yet, its outcome in Outcomes.
    static void nameEach(Port& port, MediumFolders& folders, std::span<PendingCopy> copies, qsizetype from,
                         qsizetype to, std::vector<CopyOutcome>& outcomes);
    // Names Copy when Outcome says it is as its source, the naming's outcome then in
    // Outcome, and drops it else.
    static void settle(Port& port, MediumFolders& folders, PendingCopy& copy, CopyOutcome& outcome);

    Port& m_port;
    MediumFolders& m_folders;
    Batch m_filling;
    std::future<Outcome> m_inFlight;
    QSet<size_t> m_inFlightNames;
};
