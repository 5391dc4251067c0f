/*
 * Looks up single settings through two INI files, the shipped one and then the user's. Each getter
 * starts from the caller's default and hands the value so far to the next file as its default, so
 * the last file holding the key decides. Text goes by file name through ReadIniText, while the
 * other getters ask the IniFile objects.
 */
#include "support/SettingsReader.h"
#include "support/stru3.h"

SettingsReader::SettingsReader(const SettingsFiles& files)
    : m_shipped(files.shipped), m_user(files.user)
{
}

QStringList SettingsReader::unreadable() const
{
    QStringList files;
    for (const IniFile* file : {&m_shipped, &m_user})
        if (!file->readable())
            files.append(file->fileName());
    return files;
}

// The shipped file is read first, so the user's value, where there is one, wins.
QByteArray SettingsReader::Text(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultValue) const
{
    // ReadIniText is given only a file name and reads the file afresh, so an unreadable file has
    // to be left out here.
    QByteArray value = defaultValue;
    for (const IniFile* file : {&m_shipped, &m_user})
        if (file->readable())
            value = ReadIniText(file->fileName(), section, key, value);
    return value;
}

QByteArray SettingsReader::String(const QByteArray& section, const QByteArray& key,
                                  const QByteArray& defaultValue) const
{
    QByteArray value = defaultValue;
    for (const IniFile* file : {&m_shipped, &m_user})
        value = file->ReadString(section, key, value);
    return value;
}

qint32 SettingsReader::Integer(const QByteArray& section, const QByteArray& key, qint32 defaultValue) const
{
    // With default 5, 7 shipped and no user key the result is 7; no range is applied here.
    qint32 value = defaultValue;
    for (const IniFile* file : {&m_shipped, &m_user})
        value = file->ReadInteger(section, key, value);
    return value;
}

bool SettingsReader::Bool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    bool value = defaultValue;
    for (const IniFile* file : {&m_shipped, &m_user})
        value = file->ReadBool(section, key, value);
    return value;
}
