#pragma once
#include "engine/MediaRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// What a medium should hold, as the catalogues at its root list it, or, with none there, as
// the PC's records of the media name it for the medium's UUID. Shared by the check and the
// restore.

struct ListedFile {
    QByteArray relative;   // below the medium's root: "a/x.txt"
    quint64 size = 0;
    qint64 lastWriteUtc = 0;
    QByteArray sha256;     // the digest's 32 bytes; empty where the record keeps none
};

// One run's files on the medium.
struct ListedRun {
    RecordKind kind = RecordKind::Copy;
    qint64 startUtc = 0;
    QByteArray sourceFolder;
    int medium = 0;        // the medium's number in the run
    QString label;
    QString uuid;
    QList<ListedFile> files;
    QByteArray catalogue;  // the catalogue's name at the medium's root; empty: from a record
    QString recordFile;    // the PC's record of the run, where it was found; empty when not
};

// A file the medium holds, and the run (of the listing) that put it there.
struct HeldFile {
    ListedFile file;
    int run = 0;
};

struct MediumListing {
    QList<ListedRun> runs;      // by their start, the oldest first
    int damagedLines = 0;       // catalogue lines too damaged to name a file
    bool fromCatalogues() const { return !runs.isEmpty() && !runs.first().catalogue.isEmpty(); }
    // What the medium holds: each file once, as the last run that lists it put it there.
    QList<HeldFile> held() const;
    qint64 fileCount() const;
    quint64 bytes() const;
};

// The catalogues at the root of the medium mounted at MountPoint; with none there (or none
// that can be read), the runs that the records in RecordFolder name for Uuid (none when Uuid
// is empty). Each run's record is looked up either way.
MediumListing ListMedium(const QByteArray& mountPoint, const QString& uuid, const QString& recordFolder);
// The runs that the records in RecordFolder name for Uuid, the oldest first.
QList<ListedRun> RecordedRunsOf(const QString& uuid, const QString& recordFolder);
// The record in RecordFolder of the run of Kind started at StartUtc; empty when none is.
QString RecordOfRun(const QString& recordFolder, RecordKind kind, qint64 startUtc);
// Seconds since 1970 of a time in the records' form ("2026/12/20-15:30:55", UTC); 0 when it
// is not of that form.
qint64 RecordTimeUtc(const QByteArray& text);
// Whether Relative, a path that a catalogue or a record gives, stays below the folder it is
// put under: not absolute, no "." or ".." among its parts, none empty, no NUL byte.
bool IsSafeRelative(const QByteArray& relative);
// Appends Line (a "#" line that readers skip) to the record File, unless a run is writing it
// now; false when it was not appended.
bool AppendToRecord(const QString& file, const QByteArray& line);
// Every regular file below MountPoint (no link followed), relative to it; Wanted is asked
// every few hundred entries.
QByteArrayList FilesOnMedium(const QByteArray& mountPoint, const std::function<bool()>& wanted = {});
