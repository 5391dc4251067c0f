/*
 * Splits a settings text into lines by position and tells whether a line is a section header or
 * the setting of a given key, with names compared by SameIniName.
 */
#include "support/IniLines.h"

#include <QString>

IniLine IniLineAt(QByteArrayView text, qsizetype start)
{
    const char* p = text.data();
    const qsizetype n = text.size();
    qsizetype end = start;
    while (end < n && p[end] != '\r' && p[end] != '\n')
        ++end;
    qsizetype next = end;
    // For "a\r\nb" from 0, end is 1 and next is 3; at the end of the text next stays equal to end.
    if (next < n)
        next += p[next] == '\r' && next + 1 < n && p[next + 1] == '\n' ? 2 : 1;
    return {start, end, next};
}

bool IsSectionHeader(QByteArrayView line, QByteArray* name)
{
    const QByteArrayView t = line.trimmed();
    if (!t.startsWith('[') || !t.endsWith(']'))
        return false;
    *name = t.sliced(1, t.size() - 2).trimmed().toByteArray();
    return true;
}

bool SameIniName(QByteArrayView a, QByteArrayView b)
{
    return QString::fromUtf8(a.trimmed()).compare(QString::fromUtf8(b.trimmed()), Qt::CaseInsensitive) == 0;
}

bool IsSettingOf(QByteArrayView key, QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    // Turns down a line without "=" (-1) and one that begins with it (0).
    return eq > 0 && SameIniName(line.first(eq), key);
}
