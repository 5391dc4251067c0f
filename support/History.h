#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QDateTime>

// History lines: "<source path>,<size>,<yyyy/mm/dd-hh:mm:ss UTC>", one per copied file.

QByteArray FormatLogLine(const QByteArray& path, const FindData& entry);
// The same line appended to Line.
void AppendLogLine(QByteArray& line, QByteArrayView path, const FindData& entry);
// "%4.4d/%2.2d/%2.2d-%2.2d:%2.2d:%2.2d" of a UTC time in seconds since 1970 (the year in
// as many digits as it needs); "0000/00/00-00:00:00" for a time no calendar date holds.
QByteArray FormatUtcTime(qint64 seconds);
// A time of that form, in UTC, as the desktop's local time with its zone named:
// "2026/12/20-15:30:55" → "2026/12/21 00:30:55 JST" in Japan. A text of another form (a
// year past 9999, a cut field) is shown as it stands, marked "UTC".
QString LocalTimeText(QByteArrayView utc);
// The caption's estimate of the next media exchange: Now plus Elapsed, as "hh:mm".
QString ExchangeTime(const QDateTime& now, quint32 elapsedMs);

