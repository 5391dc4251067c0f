#pragma once
#include "winglue/LongPath.h"
#include "winglue/Port.h"

#include <QByteArray>
#include <QString>

// The record of the media: which medium of a copy run or a differential copy holds each file.
// One plain-text file per run in the run's record folder ($XDG_DATA_HOME/brindlemar/ for the
// window), named by the run's start in UTC and its kind, so that the names sort by time
// ("2026-12-20_15-30-55_copy.txt"; a second run in the same second gets
// "2026-12-20_15-30-55~02_copy.txt", and so on). It is written as the run goes, one line at a
// time, and kept after an abort. Each line ends with a line feed; fields are separated by tabs:
//
//   # brindlemar media record 2
//   # file lines: medium, path on the medium, size in bytes, last write (UTC), verified ...
//   # run       copy  2026/12/20-15:30:55  /home/u/photos   the kind ("copy", "diff"), start
//                                                       and source folder
//   # medium    1  USB_STICK  1234-ABCD  7516192768     number, label, UUID, capacity in bytes
//   1  /photos/a.jpg  123456  2026/08/01-10:00:00  yes  9f86d0...   a file on medium 1, with
//                                                       its SHA-256 in hex (empty: not taken)
//   # finished  1  2026/12/20-15:35:10  yes             medium 1 finished then and proven
//                                                       ("no": not verified; "failed" or
//                                                       "unproven", then why, in a field of its own)
//   # aborted   2026/12/20-15:40:00                     the user aborted the run then
//   # ended     2026/12/20-15:40:01                     the run ended then
//
// Every line that does not name a file begins with "#"; a reader skips those it does not
// know. While a run writes its record it holds the file's lock (flock), so that a record
// without "# ended" tells a run still going from one cut off (killed, its disk full). Times are in the history lines' form, in UTC. A field that is not known (a label, a
// UUID, a capacity) is empty. Names are written as the file system's bytes, UTF-8 or not,
// except three bytes, in every field: a backslash is written "\\", a tab "\t" and a line
// feed "\n". A run that was cut off (killed, the power gone) ends without "# ended".
// Records of version 1 have neither the source folder nor the hashes; they are still read.
//
// When the folder cannot be made or the file cannot be written, the record writes nothing
// (or nothing more after a failed line, which is taken back whole), says so in the log and
// in error(), for the user at the run's end, and the run goes on without it. A record is used
// from one thread at a time.

enum class RecordKind { Copy, DiffCopy };

// What became of a finished medium's proof: read back through a fresh mount.
enum class MediumProof {
    Unverified, // the run did not verify ("no")
    Proven,     // every file found whole through a fresh mount ("yes")
    Failed,     // files were lost or damaged: what failed is told ("failed")
    NotProven,  // it could not be mounted afresh: why is told ("unproven")
};

// The record of one run.
class MediaRecord {
public:
    // A record that writes nothing.
    MediaRecord() = default;
    // Starts the record of a run of Kind that began at StartUtc (seconds since 1970), in a
    // new file in Folder, which is made when missing, from SourceFolder (its bytes); the
    // file and its name are durable.
    static MediaRecord Open(const QString& folder, RecordKind kind, qint64 startUtc,
                            const QByteArray& sourceFolder = {});

    // Whether the record is still being written.
    bool writing() const { return m_file.valid(); }
    // The record's file; empty when none was made.
    const QString& fileName() const { return m_fileName; }
    // Why the record was not made, or ends early, with the system's word for it; empty while
    // all went well.
    const QString& error() const { return m_error; }
    // The run's kind and start, as Open was given them.
    RecordKind kind() const { return m_kind; }
    qint64 startUtc() const { return m_startUtc; }

    // "# medium": medium Number of the run is put in, with its label, UUID and capacity.
    void MediumStarted(int number, const RemovableDrive& medium);
    // A file line: Relative (below the medium's root, as in MediumPath: "a/x.txt"; written
    // "/a/x.txt") is on medium Number with Entry's size and last-write time, and Sha256's
    // digest (its 32 bytes; empty when it was not taken). File lines are written with the
    // next line of another kind or the next Flush.
    void FileCopied(int number, const QByteArray& relative, const FindData& entry, bool verified,
                    const QByteArray& sha256 = {});
    // "# finished": medium Number was finished at WhenUtc, with its proof and, for a medium
    // not proven, why (what failed, or what kept it from a fresh mount).
    void MediumFinished(int number, MediumProof proof, const QString& why, qint64 whenUtc);
    // "# aborted": the user aborted the run at WhenUtc.
    void Aborted(qint64 whenUtc);
    // "# ended": the run ended at WhenUtc; nothing more is written.
    void Ended(qint64 whenUtc);
    // Makes what is written so far durable (the history lines' moment): false when the
    // medium of the record failed, which is told in the log; the record goes on.
    bool Flush();

private:
    MediaRecord(FileHandle file, QString fileName);
    static MediaRecord OpenFile(const QString& folder, RecordKind kind, qint64 startUtc, const QByteArray& sourceFolder);
    // A record that writes nothing, since Error.
    static MediaRecord Failed(QString error);
    // Appends the file lines waiting and Line whole, or not at all; a failure ends the record.
    void Write(const QByteArray& line);
    FileHandle m_file;
    QByteArray m_pending; // file lines not written yet
    QString m_fileName;
    QString m_error;
    RecordKind m_kind = RecordKind::Copy;
    qint64 m_startUtc = 0;
};

// A field of the record with its backslash, tabs and line feeds escaped, and back.
QByteArray EscapeRecordField(const QByteArray& field);
QByteArray UnescapeRecordField(const QByteArray& field);
// The word for Kind in a record ("copy", "diff").
QByteArray RecordKindWord(RecordKind kind);
// The version of the record's form that MediaRecord writes.
constexpr int kMediaRecordVersion = 2;
