#pragma once
#include "support/IniLines.h"

#include <QByteArray>
#include <QList>
#include <QString>

// INI-file service with the profile rules: section and key names without regard to case,
// the first section and key of a name count, a missing file, section or key or a value that
// is no whole number gives the default. A write changes only its own line, or adds the key
// at the end of its section (adding the section at the end of the file); every other line
// stays byte for byte. Changes reach the disk on Save() or destruction: under the file's lock,
// the file is read again and only this object's writes are applied to it, so the saves of two
// instances keep each other's keys.
class IniFile {
public:
    explicit IniFile(QString fileName);
    // Saves what is still pending; a failure is told in the log (callers that care save first).
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    bool readable() const { return m_readable; }
    QString fileName() const { return m_fileName; }

    QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& defaultValue) const;
    qint32 ReadInteger(const QByteArray& section, const QByteArray& key, qint32 defaultValue) const;
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;

    // A value holding a line break is not written, and the next Save() reports failure.
    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, qint64 value);
    void WriteBool(const QByteArray& section, const QByteArray& key, bool value);

    // Writes pending changes (making the file's folder when missing); false when the file
    // cannot be read or written, is no regular file, or a write was refused.
    [[nodiscard]] bool Save();

private:
    struct Write {
        QByteArray section, key, value;
    };
    void apply(const Write& write);
    // The header line of the section, or the setting line of the key in the section that
    // begins after Header; false when there is none.
    bool findSection(const QByteArray& section, IniLine* header) const;
    bool findKey(const IniLine& header, const QByteArray& key, IniLine* line) const;

    QString m_fileName;
    QByteArray m_text; // the file's bytes with this object's writes; its lines are found in it
    QList<Write> m_pending; // writes not saved yet
    bool m_readable = true;
    bool m_refused = false; // a value was not written
};

// Strict whole number: optional sign and decimal digits that fit in 32 bits.
bool ParseInt32(const QByteArray& text, qint32* value);
