#include "support/History.h"

#include <cstdio>
#include <ctime>

QByteArray FormatUtcTime(qint64 seconds)
{
    static_assert(sizeof(time_t) >= sizeof(qint64));
    const time_t t = static_cast<time_t>(seconds);
    struct tm utc;
    // A time beyond the calendar of struct tm (a year past 2^31 + 1900) has one fixed form.
    if (!gmtime_r(&t, &utc))
        return "0000/00/00-00:00:00";
    // tm_year counts from 1900 and may itself be near INT_MAX.
    const long long year = static_cast<long long>(utc.tm_year) + 1900;
    char text[64];
    std::snprintf(text, sizeof text, "%4.4lld/%2.2d/%2.2d-%2.2d:%2.2d:%2.2d", year, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

QByteArray FormatLogLine(const QByteArray& path, const FindData& entry)
{
    return path + ',' + QByteArray::number(entry.size) + ',' + FormatUtcTime(entry.lastWriteUtc);
}

QString ExchangeTime(const QDateTime& now, quint32 elapsedMs)
{
    return now.addMSecs(elapsedMs).toString(QStringLiteral("hh:mm"));
}
