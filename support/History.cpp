#include "support/History.h"
#include "support/CaseFold.h"
#include "support/stru3.h"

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

void HistoryLines::addText(const QByteArray& text)
{
    // Folding keeps CR and LF where they are, so the text is folded once, then cut.
    const QList<QByteArray> lines = SplitLines(FoldCase(text));
    m_counts.reserve(m_counts.size() + lines.size());
    for (const QByteArray& line : lines)
        ++m_counts[line];
    m_size += lines.size();
}

bool HistoryLines::take(const QByteArray& line)
{
    const auto it = m_counts.find(FoldCase(line));
    if (it == m_counts.end())
        return false;
    if (--it.value() == 0)
        m_counts.erase(it);
    --m_size;
    return true;
}
