#pragma once
#include "engine/MediaRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Reading the records of the media back (their form: engine/MediaRecord.h), of version 1 and
// 2 (which adds the source folder and each file's hash). A record is read
// line by line through a buffer, so that a run of millions of files is read without holding
// them: its media and how many files each holds, then the files of one medium, or those a
// search wants, when they are asked for. Lines end with a line feed or a carriage return and
// a line feed. Fields are unescaped ("\\" a backslash, "\t" a tab, "\n" a line feed; any
// other backslash stays as it is); lines that are neither a file nor a "#" line the reader
// knows are skipped, and so is a last line without its line end (cut off while it was
// written).

struct RecordedFile {
    int medium = 0;
    QByteArray path;       // on the medium, from its root: "/photos/a.jpg"; the file system's bytes
    quint64 size = 0;
    QByteArray lastWrite;  // "2026/08/01-10:00:00", UTC
    bool verified = false;
    QByteArray sha256;     // the digest's 32 bytes; empty when the record holds none
};

struct RecordedMedium {
    int number = 0;
    QString label;
    QString uuid;
    std::optional<qint64> capacity;
    QByteArray finished;   // when it was finished, UTC; empty while it was not
    MediumProof proof = MediumProof::Unverified; // once finished ("yes" of version 1: proven)
    QString why;           // for a medium failed or not proven: what failed, or what kept it unproven
    // Its file lines: how many, and where they lie in the record (from the first one's start
    // to the last one's end). A file line belongs to the last medium of its number; a number
    // no medium line names gets a medium of its own, after the others.
    qint64 files = 0;
    qint64 filesFrom = 0;
    qint64 filesTo = 0;
};

// How the run's record ends.
enum class RecordEnd {
    Open,    // no end recorded, and no run writes it: cut off (killed, the power or the disk gone)
    Ended,
    Aborted, // by the user, then ended
    Going,   // no end recorded yet: a run writes it now
};

struct RecordedRun {
    QString file;
    int version = 0;       // of the record's form
    RecordKind kind = RecordKind::Copy;
    QByteArray start;      // UTC, in the history lines' form
    QByteArray sourceFolder; // the run's source folder; empty in records of version 1
    RecordEnd end = RecordEnd::Open;
    QByteArray endTime;    // of the abort or the end
    QList<RecordedMedium> media; // in the order they were started
    qint64 fileCount = 0;        // the file lines of the record
    QList<RecordedFile> files;   // in the order they were recorded, where they were asked for
};

// A file line as the record holds it, read no further than a search needs.
struct RecordFileLine {
    int medium = 0;
    QByteArrayView path;      // escaped, as it stands in the record
    quint64 size = 0;
    QByteArrayView lastWrite; // escaped
    bool verified = false;
    QByteArrayView sha256;    // in hex; empty when none
    // The file it names, its fields unescaped.
    RecordedFile file() const;
};

// Whether the reader is still wanted; asked every few thousand lines.
using RecordWanted = std::function<bool()>;
// A file line as it is read; the views hold until the next one.
using EachRecordedFile = std::function<void(const RecordFileLine&)>;

// Reads the record in Path once through, holding a line at a time: the run and its media,
// with where their files lie and how many they are; each file line is handed to EachFile
// (when given) as it is read. None when the file cannot be read, holds no record of a form
// the reader knows, or when the reader was no longer wanted.
std::optional<RecordedRun> ScanMediaRecord(const QString& path, const EachRecordedFile& eachFile = {},
                                           const RecordWanted& wanted = {});
// Reads the file lines of Medium of Run (as ScanMediaRecord gave them) again, in their
// order, handing each to EachFile; false when the record cannot be read or the reader was no
// longer wanted.
bool ScanRecordedFiles(const RecordedRun& run, const RecordedMedium& medium, const EachRecordedFile& eachFile,
                       const RecordWanted& wanted = {});

// The record in the file Path with all its files; none when it cannot be read or holds no
// record.
std::optional<RecordedRun> ReadMediaRecord(const QString& path);
// The records in Folder ("*.txt"), the newest first; none when the folder is not there.
QStringList MediaRecordFiles(const QString& folder);
// Every record in Folder with all its files, the newest first.
QList<RecordedRun> ReadMediaRecords(const QString& folder);
