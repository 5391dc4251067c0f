#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// INI-file service with the profile rules: section and key names without regard to case,
// the first section and key of a name count, a missing file, section or key or a value that
// is no whole number gives the default. A write changes only its own line, or adds the key
// at the end of its section (adding the section at the end of the file); every other line
// stays byte for byte. Changes reach the disk on Save() or destruction.
class IniFile {
public:
    explicit IniFile(QString fileName);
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

    // Writes pending changes; false when the file cannot be written or a write was refused.
    bool Save();

private:
    struct Line {
        QByteArray text;   // without its line end
        QByteArray ending; // "\r\n", "\n", "\r" or empty for a last line without one
    };
    qsizetype findSection(const QByteArray& section) const;
    qsizetype findKey(qsizetype sectionLine, const QByteArray& key) const;

    QString m_fileName;
    QList<Line> m_lines;
    bool m_readable = true;
    bool m_dirty = false;
    bool m_refused = false; // a value was not written
};

// Strict whole number: optional sign and decimal digits that fit in 32 bits.
bool ParseInt32(const QByteArray& text, qint32* value);
