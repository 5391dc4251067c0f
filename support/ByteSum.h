#pragma once
#include <QtGlobal>
#include <QtNumeric>
#include <limits>

// Sums of file sizes. One file's size fits in 64 bits, a sum of sparse files may not: a sum
// that would pass the largest qint64 stays there, and is shown as "at least".
constexpr qint64 kMostBytes = std::numeric_limits<qint64>::max();

// Sum + Bytes, for sizes of 0 and more; kMostBytes once it would pass that.
inline qint64 AddBytes(qint64 sum, qint64 bytes)
{
    qint64 total = 0;
    return qAddOverflow(sum, bytes, &total) ? kMostBytes : total;
}
