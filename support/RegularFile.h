#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// Reading and writing a file that must be a regular one. It is opened without blocking and
// checked with fstat before anything is read or written, so a FIFO or a device never hangs
// the caller.

enum class FileRead { Done, Missing, Refused };

// The whole file into Contents; Missing when there is no such file, Refused when it is no
// regular file or cannot be read.
[[nodiscard]] FileRead ReadRegularFile(const QString& fileName, QByteArray* contents);
// The same from an open descriptor, from its start; false when it is no regular file or a
// read fails.
[[nodiscard]] bool ReadRegularFile(int fd, QByteArray* contents);

// Creates the file empty (a new file, or an existing one truncated); false when it cannot
// be, or is no regular file: opening a FIFO for writing would wait for a reader.
[[nodiscard]] bool CreateEmptyRegularFile(const QString& fileName);
// Appends Lines (each ended as it is to be written) to the file, which must exist and be a
// regular file, and makes them durable. A line is written whole or not at all: when the file
// takes only part of them (a full disk), it is cut back after the last whole line. The number
// of lines written whole; Ok is false when not all were, or the file is no regular file.
struct Appended {
    qsizetype lines = 0;
    bool ok = false;
};
[[nodiscard]] Appended AppendWholeLines(const QString& fileName, const QByteArrayList& lines);
