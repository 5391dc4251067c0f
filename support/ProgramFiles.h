#pragma once
#include <QString>

// Where the program's own files lie, from the program file's path.

// The settings file: the program file's path with ".INI". When that file does not exist
// and its folder cannot be written, $XDG_CONFIG_HOME/brindlemar/ is used instead.
QString SettingsFilePath(const QString& programFile);
// The help text beside the program file.
QString HelpFilePath(const QString& programFile);
