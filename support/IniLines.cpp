/*
 * Sorts single lines into headers and settings, with names compared in one place.
 */
#include "support/IniLines.h"

#include <QString>

bool IsSectionHeader(const QByteArray& line, QByteArray* name)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[') || !t.endsWith(']'))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool SameIniName(const QByteArray& a, const QByteArray& b)
{
    return QString::fromUtf8(a.trimmed()).compare(QString::fromUtf8(b.trimmed()), Qt::CaseInsensitive) == 0;
}

bool IsSettingOf(const QByteArray& key, const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    // A line that begins with "=" has no name and is no setting, even for an empty key.
    return eq > 0 && SameIniName(line.left(eq), key);
}
