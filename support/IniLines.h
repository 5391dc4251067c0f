#pragma once
#include <QByteArray>

// How the profile rules read a line of a settings file. The INI-file service and the
// program's own line reader both go by them, so that the line one writes is the line the
// other reads.

// Whether Line is a section header: "[" name "]", blanks around it allowed; Name receives
// the name without blanks around it.
bool IsSectionHeader(const QByteArray& line, QByteArray* name);
// Whether two section or key names are the same: blanks around them and letter case do not
// count.
bool SameIniName(const QByteArray& a, const QByteArray& b);
// Whether Line is a setting line of Key: the part before its first "=" names Key.
bool IsSettingOf(const QByteArray& key, const QByteArray& line);
