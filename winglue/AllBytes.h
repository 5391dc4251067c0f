#pragma once
#include <QtGlobal>

// What reads and writes past the page cache are aligned to, in the file and in memory.
constexpr qint64 kDirectBlock = 4096;

// Reads and writes of all the bytes asked for, however many calls they take (interrupted
// ones asked again). At: the offset in the file, or -1 for the file's own position.

// False when the file ends early or a read fails (errno set by the read).
[[nodiscard]] bool ReadAll(int fd, char* data, qint64 n, qint64 at = -1);
// False with errno set when a write fails.
[[nodiscard]] bool WriteAll(int fd, const char* data, qint64 n, qint64 at = -1);
