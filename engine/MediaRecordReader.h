#pragma once
#include "engine/MediaRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Reading the records of the media back (their form: engine/MediaRecord.h). Fields are
// unescaped ("\\" a backslash, "\t" a tab, "\n" a line feed; any other backslash stays as it
// is); lines that are neither a file nor a "#" line the reader knows are skipped, and so is
// a last line without its line feed (cut off while it was written).

struct RecordedFile {
    int medium = 0;
    QByteArray path;       // on the medium, from its root: "/photos/a.jpg"; the file system's bytes
    quint64 size = 0;
    QByteArray lastWrite;  // "2026/08/01-10:00:00", UTC
    bool verified = false;
};

struct RecordedMedium {
    int number = 0;
    QString label;
    QString uuid;
    std::optional<qint64> capacity;
    QByteArray finished;   // when it was finished, UTC; empty while it was not
    bool verified = false;
};

// How the run's record ends.
enum class RecordEnd {
    Open,    // no end recorded: the run goes on, or was cut off
    Ended,
    Aborted, // by the user, then ended
};

struct RecordedRun {
    QString file;
    RecordKind kind = RecordKind::Copy;
    QByteArray start;      // UTC, in the history lines' form
    RecordEnd end = RecordEnd::Open;
    QByteArray endTime;    // of the abort or the end
    QList<RecordedMedium> media; // in the order they were started
    QList<RecordedFile> files;   // in the order they were recorded
};

// The record in the file Path; none when it cannot be read or holds no record.
std::optional<RecordedRun> ReadMediaRecord(const QString& path);
// Every record in Folder ("*.txt"), the newest first; none when the folder is not there.
QList<RecordedRun> ReadMediaRecords(const QString& folder);
