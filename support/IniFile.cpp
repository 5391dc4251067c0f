/*
 * Holds an INI file as a list of lines, each with its own line end, so that untouched lines go
 * back byte for byte. The constructor reads the file once, and look-ups scan the lines from the
 * top. A write changes the lines in memory at once, so later reads see it, and is queued as well.
 * Save() replays that queue on the lines read afresh under the lock, then puts a new file in place
 * before the lock goes.
 */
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

QList<IniFile::Line> IniFile::splitLines(const QByteArray& data)
{
    QList<Line> lines;
    const char* p = data.constData();
    const qsizetype n = data.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        const qsizetype endLen = (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        lines.append({QByteArray(p + start, i - start), QByteArray(p + i, endLen)});
        // At CR LF, i moves onto the LF and the loop's ++i steps past it, so the LF does not end a
        // second, empty line.
        i += endLen - 1;
        start = i + 1;
    }
    // Text that ends in a line break gets no empty last line: "a\r\nb" gives two lines, "a\r\n"
    // one.
    if (start < n)
        lines.append({QByteArray(p + start, n - start), QByteArray()});
    return lines;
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
        m_lines = splitLines(data);
        break;
    case FileRead::Missing:
        break;
    case FileRead::Refused:
        // The lines stay empty as for a missing file, so reads give their defaults; m_readable
        // tells the two cases apart.
        m_readable = false;
        break;
    }
}

IniFile::~IniFile()
{
    if (!Save())
        qCWarning(lcBrindlemar) << "settings file" << m_fileName << "not written";
}

qsizetype IniFile::findSection(const QByteArray& section) const
{
    QByteArray name;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (IsSectionHeader(m_lines[i].text, &name) && SameIniName(name, section))
            return i;
    return -1;
}

// The search ends at the next header, so a later section's key is not taken. A line found here has
// an "=", which ReadString and apply rely on.
qsizetype IniFile::findKey(qsizetype sectionLine, const QByteArray& key) const
{
    QByteArray name;
    for (qsizetype i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QByteArray& text = m_lines[i].text;
        if (IsSectionHeader(text, &name))
            break;
        if (IsSettingOf(key, text))
            return i;
    }
    return -1;
}

QByteArray IniFile::ReadString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& defaultValue) const
{
    const qsizetype s = findSection(section);
    const qsizetype k = s < 0 ? -1 : findKey(s, key);
    if (k < 0)
        return defaultValue;
    const QByteArray& text = m_lines[k].text;
    // Cut at the first "=": "path = a=b" gives "a=b".
    return text.mid(text.indexOf('=') + 1).trimmed();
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
    const QByteArray& section = write.section;
    const QByteArray& key = write.key;
    const QByteArray& value = write.value;
    const QByteArray eol("\r\n");
    qsizetype s = findSection(section);
    if (s < 0) {
        // Without a line end here the new header would run on in the last line.
        if (!m_lines.isEmpty() && m_lines.back().ending.isEmpty())
            m_lines.back().ending = eol;
        m_lines.append({'[' + section + ']', eol});
        m_lines.append({key + '=' + value, eol});
        return;
    }
    const qsizetype k = findKey(s, key);
    if (k >= 0) {
        Line& line = m_lines[k];
        // The text up to "=" stays as it was: "Key = 1" set to 2 becomes "Key =2".
        line.text = line.text.left(line.text.indexOf('=') + 1) + value;
        return;
    }
    // After the last non-blank line of the section.
    qsizetype last = s;
    QByteArray name;
    // last starts at the header, so an empty section gets the key right below it; blank lines
    // before the next header stay behind the new key.
    for (qsizetype i = s + 1; i < m_lines.size() && !IsSectionHeader(m_lines[i].text, &name); ++i)
        if (!m_lines[i].text.trimmed().isEmpty())
            last = i;
    if (m_lines[last].ending.isEmpty())
        m_lines[last].ending = eol;
    m_lines.insert(last + 1, {key + '=' + value, eol});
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
    // Cleared as it is read, so a refused value fails one Save(), even when nothing is pending.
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
    m_lines = splitLines(data);
    // Replayed in the order written, so the later of two writes to one key wins.
    for (const Write& write : pending)
        apply(write);

    QSaveFile file(m_fileName);
    // Where no temporary file can be made in the folder, the file itself is written instead.
    file.setDirectWriteFallback(true);
    bool saved = file.open(QIODevice::WriteOnly);
    for (const Line& line : std::as_const(m_lines)) {
        if (!saved)
            break;
        file.write(line.text);
        file.write(line.ending);
    }
    // A failed write above makes commit() fail, so the writes need no checks of their own.
    saved = saved && file.commit();
    close(fd); // releases the lock, after the new file is in place
    return saved && !refused;
}
