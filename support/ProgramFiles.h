#pragma once
#include <QString>

// Where the program's own files lie, from the program file's path.

// The files that hold the settings. Beside the program file lies its ".INI" file; when the
// program lies in a system folder (below /usr, /bin, /sbin, /opt or /snap), for root too, or
// when neither that file nor the program's folder can be written, it is only read, as the
// defaults, under the user's own $XDG_CONFIG_HOME/brindlemar/brindlemar.INI.
struct SettingsFiles {
    QString shipped; // read under the user's file; empty when the file beside the program is the user's
    QString user;    // read over the shipped file; written by every OK
};
SettingsFiles SettingsFilesOf(const QString& programFile);

// Where the runs leave their records of the media: $XDG_DATA_HOME/brindlemar
// (~/.local/share/brindlemar).
QString MediaRecordFolder();

// The help text beside the program file, else where an install puts it:
// <prefix>/share/doc/brindlemar/ for a program in <prefix>/bin/.
QString HelpFilePath(const QString& programFile);
