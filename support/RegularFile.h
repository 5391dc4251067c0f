#pragma once
#include <QByteArray>
#include <QString>

// Reading a file that must be a regular one. It is opened without blocking and checked with
// fstat before anything is read, so a FIFO or a device never hangs the caller.

enum class FileRead { Done, Missing, Refused };

// The whole file into Contents; Missing when there is no such file, Refused when it is no
// regular file or cannot be read.
FileRead ReadRegularFile(const QString& fileName, QByteArray* contents);
// The same from an open descriptor, from its start; false when it is no regular file or a
// read fails.
bool ReadRegularFile(int fd, QByteArray* contents);
