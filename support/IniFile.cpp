#include "support/IniFile.h"

#include "support/IniLines.h"
#include "support/RegularFile.h"
#include "winglue/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Opens the file (creating it when missing) and takes its lock, which lasts until the
// descriptor is closed. A save replaces the file by another: a lock taken on the file that
// was there before counts for nothing, so it is taken again on the present one.
int openLocked(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    for (;;) {
        // O_CREAT gives a missing file something to lock. O_NONBLOCK keeps the open from waiting
        // on a FIFO, which the S_ISREG test then turns away.
        const int fd = open(path.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0)
            return -1;
        struct stat held, now;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return -1;
        }
        int locked;
        do
            locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // The path must still name the inode that was locked; if it does not, or stat fails, the
        // loop opens the path again. Only a failed flock gives up here.
        if (locked == 0 && stat(path.constData(), &now) == 0 && now.st_dev == held.st_dev
            && now.st_ino == held.st_ino)
            return fd;
        close(fd);
        if (locked != 0)
            return -1;
    }
}
}

bool ParseInt32(const QByteArray& text, qint32* value)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Parsed as 64 bits, so that 2147483648 reaches the range test and is refused.
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<qint32>(v);
    return true;
}

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName))
{
    QByteArray data;
    switch (ReadRegularFile(m_fileName, &data)) {
    case FileRead::Done:
        m_text = std::move(data);
        break;
    case FileRead::Missing:
        break;
    case FileRead::Refused:
        m_readable = false;
        break;
    }
}

IniFile::~IniFile()
{
    if (!Save())
        qCWarning(lcBrindlemar) << "settings file" << m_fileName << "not written";
}

bool IniFile::findSection(const QByteArray& section, IniLine* header) const
{
    QByteArray name;
    for (qsizetype at = 0; at < m_text.size(); at = header->next) {
        *header = IniLineAt(m_text, at);
        if (IsSectionHeader(IniLineText(m_text, *header), &name) && SameIniName(name, section))
            return true;
    }
    return false;
}

bool IniFile::findKey(const IniLine& header, const QByteArray& key, IniLine* line) const
{
    QByteArray name;
    for (qsizetype at = header.next; at < m_text.size(); at = line->next) {
        *line = IniLineAt(m_text, at);
        const QByteArrayView text = IniLineText(m_text, *line);
        if (IsSectionHeader(text, &name))
            break;
        if (IsSettingOf(key, text))
            return true;
    }
    return false;
}

QByteArray IniFile::ReadString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& defaultValue) const
{
    IniLine header, line;
    if (!findSection(section, &header) || !findKey(header, key, &line))
        return defaultValue;
    const QByteArrayView text = IniLineText(m_text, line);
    return text.sliced(text.indexOf('=') + 1).trimmed().toByteArray();
}

qint32 IniFile::ReadInteger(const QByteArray& section, const QByteArray& key, qint32 defaultValue) const
{
    qint32 value = defaultValue;
    // The empty default does not parse, so a missing key and a value that is no number both end in
    // defaultValue.
    return ParseInt32(ReadString(section, key, QByteArray()), &value) ? value : defaultValue;
}

bool IniFile::ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    // A line break would end the line early and make the rest a line of its own.
    if (value.contains('\r') || value.contains('\n')) {
        m_refused = true;
        return;
    }
    m_pending.append({section, key, value});
    apply(m_pending.back());
}

void IniFile::apply(const Write& write)
{
    const QByteArray line = write.key + '=' + write.value + "\r\n";
    IniLine header;
    if (!findSection(write.section, &header)) {
        if (!m_text.isEmpty() && !m_text.endsWith('\r') && !m_text.endsWith('\n'))
            m_text += "\r\n";
        m_text += '[' + write.section + "]\r\n" + line;
        return;
    }
    IniLine key;
    if (findKey(header, write.key, &key)) {
        const qsizetype value = key.start + IniLineText(m_text, key).indexOf('=') + 1;
        m_text.replace(value, key.end - value, write.value);
        return;
    }
    // After the last non-blank line of the section.
    IniLine last = header;
    QByteArray name;
    for (qsizetype at = header.next; at < m_text.size();) {
        const IniLine next = IniLineAt(m_text, at);
        const QByteArrayView text = IniLineText(m_text, next);
        if (IsSectionHeader(text, &name))
            break;
        if (!text.trimmed().isEmpty())
            last = next;
        at = next.next;
    }
    // A last line without a line end gets one before the line that follows it.
    m_text.insert(last.next, last.ended() ? line : "\r\n" + line);
}

void IniFile::WriteInteger(const QByteArray& section, const QByteArray& key, qint64 value)
{
    WriteString(section, key, QByteArray::number(value));
}

void IniFile::WriteBool(const QByteArray& section, const QByteArray& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::Save()
{
    const bool refused = std::exchange(m_refused, false);
    if (m_pending.isEmpty())
        return !refused;
    const QList<Write> pending = std::exchange(m_pending, {});

    // Another instance may have saved since this file was read: under the lock, read it
    // again and apply this object's writes to what is there now. A file that cannot be read
    // is never overwritten.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    const int fd = openLocked(m_fileName);
    QByteArray data;
    if (fd < 0 || !ReadRegularFile(fd, &data)) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    m_text = std::move(data);
    for (const Write& write : pending)
        apply(write);

    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(true);
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(m_text) == m_text.size() && file.commit();
    close(fd); // releases the lock, after the new file is in place
    return saved && !refused;
}
