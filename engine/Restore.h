#pragma once
#include "engine/JobHost.h"
#include "engine/MediumListing.h"
#include "winglue/FileProof.h"
#include "winglue/Port.h"

#include <QByteArrayList>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <span>
#include <vector>

// Getting a run's files back from its media into a folder. Each file goes to its path below
// the destination (never through a link, never outside it) through a temporary that gets
// its name once its bytes, hashed as they pass, match what was copied, and its last-write
// time; a file already there whole is left, one with other bytes is never replaced.

// What became of one file.
enum class RestoreOutcome {
    Restored,     // written whole under its name
    AlreadyThere, // a file of its bytes was there already
    OtherThere,   // a file with other bytes (or a folder, a link) has its name: left alone
    Damaged,      // the medium gave other bytes, another size, or could not read it: no name given
    Missing,      // not on the medium it was on
    Refused,      // its path would leave the destination (absolute, "..", ...)
    Failed,       // the destination did not take it (full, refused, a link in the way)
    NotDone,      // stopped before it was done
};

// Restores Files (their paths below the medium's root) from the medium mounted at MountPoint
// into Destination, several at once; the outcome of each, in order. Progress counts the bytes
// read and stops it. Blocks until all are done or stopped; what was written is made durable
// (the destination's file system synced) before it returns.
std::vector<RestoreOutcome> RestoreFiles(const QByteArray& mountPoint, std::span<const ListedFile> files,
                                         const QByteArray& destination, ProofProgress& progress);

// A medium of the run to restore, and what it holds of what is wanted.
struct RestoreMedium {
    int number = 0;
    QString label;
    QString uuid;
    quint64 bytes = 0;       // of its files wanted
    QList<ListedFile> files; // from the record (or the catalogue once it was given)
    bool given = false;
};

// The run to restore: the media it needs.
struct RestoreSet {
    RecordKind kind = RecordKind::Copy;
    qint64 startUtc = 0;
    QList<RestoreMedium> media;   // by number
    bool allMediaKnown = false;   // from the PC's record; else from the catalogues seen so far
    std::optional<QSet<QByteArray>> only; // only these files (below the media's roots)
};

// The run that Listing names for its first medium: that medium alone (given later), from
// its catalogue, as the catalogue of the medium in the drive tells it.
RestoreSet SetOfMedium(const ListedRun& run);

// The run of the record in RecordFile, every medium of it (or medium Medium alone), and of
// their files those of Only; none when the record cannot be read.
std::optional<RestoreSet> SetOfRecordedRun(const QString& recordFile, std::optional<int> medium = std::nullopt,
                                           std::optional<QSet<QByteArray>> only = std::nullopt);

struct RestoreReport {
    QByteArrayList restored;
    QByteArrayList alreadyThere;
    QByteArrayList otherThere;
    QByteArrayList damaged;
    QByteArrayList missing;   // not on the medium that should hold it
    QByteArrayList refused;
    QByteArrayList failed;
    QByteArrayList onNoMedium; // on media not given
    QList<RestoreMedium> notGiven;
    bool stopped = false;
    bool nothing = false;      // nothing to restore from
};

// A restore of a run, one medium after another, in any order.
class Restore {
public:
    Restore(RestoreSet set, QByteArray destination, QString recordFolder = {});

    // The media not given yet.
    QList<RestoreMedium> Needed() const;
    enum class Took {
        Taken,        // its files were restored
        AlreadyGiven, // this medium was restored from already
        OtherRun,     // it holds nothing of this run
    };
    // Restores what the medium mounted at MountPoint (with UUID) holds of the run: it is
    // known by its catalogue of the run, else by its UUID.
    Took TakeMedium(Port& port, const QByteArray& mountPoint, const QString& uuid, JobHost& host);
    // Restores the files of medium Number of the set from the medium mounted at MountPoint,
    // which the caller knows to be it.
    void TakeKnownMedium(Port& port, const QByteArray& mountPoint, int number, JobHost& host);
    RestoreReport Report() const;
    const RestoreSet& set() const { return m_set; }

private:
    // Restores medium Index of the set from MountPoint, with the hashes of its Catalogue.
    void restoreFrom(Port& port, const QByteArray& mountPoint, qsizetype index, const ListedRun* catalogue,
                     JobHost& host);

    RestoreSet m_set;
    QByteArray m_destination;
    QString m_recordFolder;
    RestoreReport m_done; // of the media taken
};

// The report for the user, naming at most Most files of each kind (-1: all).
QString RestoreReportText(const RestoreReport& report, int most = -1);
// 0 when every file is there whole, 1 when one is not (damaged, missing, on no medium given,
// another file in its place, stopped), 2 when there was nothing to restore from.
int RestoreExitStatus(const RestoreReport& report);
// "2枚目 USB_STICK 12.0 MB": a medium as the exchange dialog names it.
QString MediumWords(const RestoreMedium& medium);
