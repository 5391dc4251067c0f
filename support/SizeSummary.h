#pragma once
#include <QString>

// The status summary of a size calculation.

// Media needed for Bytes at Room bytes per medium: the whole quotient plus one, so 0 bytes
// need one medium and exactly two media's room needs three. Room must be greater than 0.
qint64 MediaNeeded(qint64 bytes, qint64 room);
// "1,234 ﾌｧｲﾙ 5,678,901 ﾊﾞｲﾄ", then " / ﾒﾃﾞｨｱ 4 枚" when Room is greater than 0, then
// " (読めないﾌｫﾙﾀﾞ 2)" when folders could not be read. A sum held at kMostBytes (ByteSum)
// is told as "以上" (at least), the bytes and the media both.
QString SummaryText(qint64 files, qint64 bytes, qint64 room, qint64 unreadableFolders);
