#include "support/History.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
// Writes Value as N decimal digits, zeros in front, at Out; past them.
char* putDigits(char* out, quint64 value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + n;
}

// The times of the years 0 to 9999, which take four digits and no sign: the most common
// form, written without the C library's locks and formatting.
constexpr qint64 kYear0 = -62167219200;        // 0000/01/01-00:00:00
constexpr qint64 kYear10000 = 253402300800;    // 10000/01/01-00:00:00
constexpr int kTimeChars = 19;                 // "yyyy/mm/dd-hh:mm:ss"

// Writes "yyyy/mm/dd-hh:mm:ss" of a time of those years at Out. The date of the day counted
// from 1970-01-01 in the proleptic Gregorian calendar, by eras of 400 years that begin on
// March 1.
void putFourDigitTime(char* out, qint64 seconds)
{
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 inDay = seconds - days * 86400;
    const qint64 z = days + 719468; // days since 0000-03-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const qint64 month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out = putDigits(out, quint64(year), 4);
    *out++ = '/';
    out = putDigits(out, quint64(month), 2);
    *out++ = '/';
    out = putDigits(out, quint64(day), 2);
    *out++ = '-';
    out = putDigits(out, quint64(inDay / 3600), 2);
    *out++ = ':';
    out = putDigits(out, quint64(inDay / 60 % 60), 2);
    *out++ = ':';
    putDigits(out, quint64(inDay % 60), 2);
}

// The time of any year, by the C library's calendar.
QByteArray anyYearUtcTime(qint64 seconds)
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
}

QByteArray FormatUtcTime(qint64 seconds)
{
    if (seconds < kYear0 || seconds >= kYear10000)
        return anyYearUtcTime(seconds);
    QByteArray text(kTimeChars, Qt::Uninitialized);
    putFourDigitTime(text.data(), seconds);
    return text;
}

void AppendLogLine(QByteArray& line, QByteArrayView path, const FindData& entry)
{
    char size[24];
    char* const sizeEnd = size + sizeof size;
    char* sizeStart = sizeEnd;
    quint64 bytes = entry.size;
    do {
        *--sizeStart = char('0' + bytes % 10);
        bytes /= 10;
    } while (bytes != 0);
    const qint64 time = entry.lastWriteUtc;
    const bool fourDigits = time >= kYear0 && time < kYear10000;
    const qsizetype start = line.size();
    line.resize(start + path.size() + 1 + (sizeEnd - sizeStart) + 1 + (fourDigits ? kTimeChars : 0));
    char* out = line.data() + start;
    out = std::copy(path.begin(), path.end(), out);
    *out++ = ',';
    out = std::copy(sizeStart, sizeEnd, out);
    *out++ = ',';
    if (fourDigits)
        putFourDigitTime(out, time);
    else
        line += anyYearUtcTime(time);
}

QByteArray FormatLogLine(const QByteArray& path, const FindData& entry)
{
    QByteArray line;
    AppendLogLine(line, path, entry);
    return line;
}

QString ExchangeTime(const QDateTime& now, quint32 elapsedMs)
{
    return now.addMSecs(elapsedMs).toString(QStringLiteral("hh:mm"));
}

QString LocalTimeText(QByteArrayView utc)
{
    const QString text = QString::fromLatin1(utc);
    const QDateTime time(QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd")),
                         QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss")), Qt::UTC);
    if (text.size() != kTimeChars || text[10] != QLatin1Char('-') || !time.isValid())
        return text + QStringLiteral(" UTC");
    const QDateTime local = time.toLocalTime();
    QString zone = local.timeZoneAbbreviation();
    if (zone.isEmpty()) {
        const int offset = local.offsetFromUtc() / 60;
        zone = QStringLiteral("UTC%1%2:%3")
                   .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                   .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    }
    return local.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ")) + zone;
}
