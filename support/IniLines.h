#pragma once
#include <QByteArray>
#include <QByteArrayView>

// How the profile rules read a line of a settings file. The INI-file service and the
// program's own line reader both go by them, so that the line one writes is the line the
// other reads.

// One line of a settings text, by its place in the text: the line runs from Start to End,
// its line end (CR LF, a lone CR or a lone LF; none at the end of the text) from End to Next.
// The lines are found in the text itself, so a file of many lines costs no more than its bytes.
struct IniLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool ended() const { return next > end; }
};
// The line of Text that begins at Start (less than the text's size).
IniLine IniLineAt(QByteArrayView text, qsizetype start);
// Its text, without the line end.
inline QByteArrayView IniLineText(QByteArrayView text, const IniLine& line)
{
    return text.sliced(line.start, line.end - line.start);
}

// Whether Line is a section header: "[" name "]", blanks around it allowed; Name receives
// the name without blanks around it.
bool IsSectionHeader(QByteArrayView line, QByteArray* name);
// Whether two section or key names are the same: blanks around them and letter case do not
// count.
bool SameIniName(QByteArrayView a, QByteArrayView b);
// Whether Line is a setting line of Key: the part before its first "=" names Key.
bool IsSettingOf(QByteArrayView key, QByteArrayView line);
