#pragma once
#include "support/IniFile.h"
#include "support/ProgramFiles.h"

#include <QStringList>

// Start-up's reader of the settings: each key is the user's value when the user's file holds
// it, else the shipped file's, else the default. A file that exists but cannot be read counts
// as empty.
class SettingsReader {
public:
    explicit SettingsReader(const SettingsFiles& files);

    // The files that exist but cannot be read.
    QStringList unreadable() const;

    // Through the program's own line reader, ReadIniText.
    QByteArray Text(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const;
    // Through the INI-file service.
    QByteArray String(const QByteArray& section, const QByteArray& key, const QByteArray& defaultValue) const;
    qint32 Integer(const QByteArray& section, const QByteArray& key, qint32 defaultValue) const;
    bool Bool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;

private:
    IniFile m_shipped;
    IniFile m_user;
};
