#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

// History lines: "<source path>,<size>,<yyyy/mm/dd-hh:mm:ss UTC>", one per copied file.

QByteArray FormatLogLine(const QByteArray& path, const FindData& entry);
// "%4.4d/%2.2d/%2.2d-%2.2d:%2.2d:%2.2d" of a UTC time in seconds since 1970.
QByteArray FormatUtcTime(qint64 seconds);
// The caption's estimate of the next media exchange: Now plus Elapsed, as "hh:mm".
QString ExchangeTime(const QDateTime& now, quint32 elapsedMs);

// The recorded lines of picked history files, compared as whole lines without regard to
// letter case; each recorded line answers for one file only.
class HistoryLines {
public:
    // Adds every line of a history file's text (lines ended by CR LF, CR or LF).
    void addText(const QByteArray& text);
    // Removes one recorded copy of Line; false when none is left.
    bool take(const QByteArray& line);
    qsizetype size() const { return m_size; }

private:
    QHash<QByteArray, qsizetype> m_counts; // folded line -> copies left
    qsizetype m_size = 0;
};
