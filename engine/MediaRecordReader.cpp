#include "engine/MediaRecordReader.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kHeadLine = "# brindlemar media record ";
constexpr qsizetype kBufferBytes = 1 << 20; // also the longest line read: longer ones are no record's
constexpr int kLinesBetweenLooks = 8192;    // lines read between two looks at whether we are wanted

// The lines of an open file from one offset up to another, through a buffer; each without
// its line end (a line feed, or a carriage return and a line feed).
class LineStream {
public:
    LineStream(int fd, qint64 from, qint64 to) : m_fd(fd), m_offset(from), m_to(to) { m_buffer.resize(kBufferBytes); }

    // The next whole line and where it starts; false at the end or when a read failed.
    bool next(QByteArrayView* line, qint64* at)
    {
        for (;;) {
            const char* begin = m_buffer.constData() + m_begin;
            if (const void* lf = std::memchr(begin, '\n', size_t(m_end - m_begin))) {
                qsizetype length = static_cast<const char*>(lf) - begin;
                *at = m_offset + m_begin;
                m_begin += length + 1;
                m_lineEnd = m_offset + m_begin;
                if (std::exchange(m_skipping, false))
                    continue; // the end of a line too long to be one of a record
                if (length > 0 && begin[length - 1] == '\r')
                    --length;
                *line = QByteArrayView(begin, length);
                return true;
            }
            if (!refill())
                return false;
        }
    }
    bool failed() const { return m_failed; }
    // Where the line given last ends, after its line end.
    qint64 lineEnd() const { return m_lineEnd; }

private:
    bool refill()
    {
        // The start of the line at hand moves to the front, and the buffer is filled after it.
        const qsizetype kept = m_end - m_begin;
        std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(kept));
        m_offset += m_begin;
        m_begin = 0;
        m_end = kept;
        if (m_end == m_buffer.size()) {
            m_skipping = true;
            m_offset += m_end;
            m_end = 0;
        }
        const qint64 room = std::min<qint64>(m_buffer.size() - m_end, m_to - (m_offset + m_end));
        if (room <= 0)
            return false;
        ssize_t n;
        do
            n = pread(m_fd, m_buffer.data() + m_end, size_t(room), m_offset + m_end);
        while (n < 0 && errno == EINTR);
        m_failed = n < 0;
        if (n <= 0)
            return false;
        m_end += n;
        return true;
    }

    int m_fd;
    qint64 m_offset; // of the buffer's first byte in the file
    qint64 m_to;
    QByteArray m_buffer;
    qsizetype m_begin = 0; // the next line's start in the buffer
    qsizetype m_end = 0;   // the end of what was read
    bool m_skipping = false;
    bool m_failed = false;
    qint64 m_lineEnd = 0;
};

// A record opened for reading: a regular file, opened without blocking.
class RecordFile {
public:
    explicit RecordFile(const QString& path)
        : m_fd(open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY))
    {
        struct stat st;
        if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RecordFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The tab-separated fields of a line: the first few, and how many there are.
struct Fields {
    static constexpr int kKept = 6;
    std::array<QByteArrayView, kKept> at;
    int count = 0;
};

Fields split(QByteArrayView line)
{
    Fields f;
    const char* p = line.data();
    const char* end = p + line.size();
    for (;;) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        const char* fieldEnd = tab ? tab : end;
        if (f.count < Fields::kKept)
            f.at[f.count] = QByteArrayView(p, fieldEnd - p);
        ++f.count;
        if (!tab)
            return f;
        p = tab + 1;
    }
}

QByteArray unescaped(QByteArrayView field)
{
    return field.contains('\\') ? UnescapeRecordField(field.toByteArray()) : field.toByteArray();
}

std::optional<int> number(QByteArrayView field)
{
    bool ok = false;
    const int n = field.toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

// The file lines of one medium number: how many, where the first starts and the last ends.
struct FileLines {
    int number = 0;
    qint64 count = 0;
    qint64 from = 0;
    qint64 to = 0;
};

// What a word of a "# finished" line tells of the medium's proof; an unknown one, nothing.
MediumProof proofOf(QByteArrayView word)
{
    if (word == "yes")
        return MediumProof::Proven;
    if (word == "failed")
        return MediumProof::Failed;
    if (word == "unproven")
        return MediumProof::NotProven;
    return MediumProof::Unverified;
}

// The fields of a file line in each version of the record: version 2 adds the hash.
int fileFieldsOf(int version)
{
    return version == 1 ? 5 : 6;
}

// Reads the lines of a record of version 1 or 2, after its head line.
class RecordLinesReader {
public:
    explicit RecordLinesReader(RecordedRun& run) : m_run(run) {}

    // Takes one line (from At to End in the file); a file line goes to EachFile.
    void take(QByteArrayView line, qint64 at, qint64 end, const EachRecordedFile& eachFile)
    {
        if (!line.startsWith('#')) {
            if (m_named)
                takeFile(line, at, end, eachFile);
            return;
        }
        const Fields f = split(line);
        const QByteArrayView kind = f.at[0];
        if (kind == "# run" && f.count >= 3 && !m_named) {
            m_named = true;
            m_run.kind = unescaped(f.at[1]) == RecordKindWord(RecordKind::DiffCopy) ? RecordKind::DiffCopy : RecordKind::Copy;
            m_run.start = unescaped(f.at[2]);
            if (m_run.version >= 2 && f.count >= 4)
                m_run.sourceFolder = unescaped(f.at[3]);
        } else if (!m_named) {
        } else if (kind == "# medium" && f.count >= 5) {
            if (const std::optional<int> n = number(f.at[1])) {
                bool ok = false;
                const qint64 capacity = f.at[4].toLongLong(&ok);
                RecordedMedium medium;
                medium.number = *n;
                medium.label = QString::fromUtf8(unescaped(f.at[2]));
                medium.uuid = QString::fromUtf8(unescaped(f.at[3]));
                medium.capacity = ok ? std::optional<qint64>(capacity) : std::nullopt;
                m_run.media.append(medium);
            }
        } else if (kind == "# finished" && f.count >= 4) {
            if (const std::optional<int> n = number(f.at[1])) {
                RecordedMedium& medium = mediumOf(*n);
                medium.finished = unescaped(f.at[2]);
                medium.proof = proofOf(f.at[3]);
                medium.why = f.count >= 5 && medium.proof != MediumProof::Unverified && medium.proof != MediumProof::Proven
                    ? QString::fromUtf8(unescaped(f.at[4]))
                    : QString();
            }
        } else if (kind == "# aborted" && f.count >= 2) {
            m_run.end = RecordEnd::Aborted;
            m_run.endTime = unescaped(f.at[1]);
        } else if (kind == "# ended" && f.count >= 2) {
            if (m_run.end != RecordEnd::Aborted) {
                m_run.end = RecordEnd::Ended;
                m_run.endTime = unescaped(f.at[1]);
            }
        }
    }

    // Whether the run's line was read.
    bool named() const { return m_named; }

    // Gives each medium its file lines, once all are read.
    void finish()
    {
        for (const FileLines& lines : std::as_const(m_fileLines)) {
            RecordedMedium& medium = mediumOf(lines.number);
            medium.files = lines.count;
            medium.filesFrom = lines.from;
            medium.filesTo = lines.to;
        }
    }

    // A file line of the record's Version, or nothing when the line is none.
    static std::optional<RecordFileLine> fileLine(QByteArrayView line, int version)
    {
        const Fields f = split(line);
        if (f.count != fileFieldsOf(version) || !f.at[1].startsWith('/'))
            return std::nullopt;
        bool sized = false;
        const quint64 size = f.at[2].toULongLong(&sized);
        const std::optional<int> n = number(f.at[0]);
        if (!n || !sized)
            return std::nullopt;
        return RecordFileLine{*n, f.at[1], size, f.at[3], f.at[4] == "yes", version >= 2 ? f.at[5] : QByteArrayView()};
    }

private:
    void takeFile(QByteArrayView line, qint64 at, qint64 end, const EachRecordedFile& eachFile)
    {
        const std::optional<RecordFileLine> file = fileLine(line, m_run.version);
        if (!file)
            return;
        ++m_run.fileCount;
        if (m_last < 0 || m_fileLines[m_last].number != file->medium) {
            m_last = 0;
            while (m_last < m_fileLines.size() && m_fileLines[m_last].number != file->medium)
                ++m_last;
            if (m_last == m_fileLines.size())
                m_fileLines.append({file->medium, 0, at, end});
        }
        FileLines& lines = m_fileLines[m_last];
        ++lines.count;
        lines.to = end;
        if (eachFile)
            eachFile(*file);
    }

    // The last medium of that number, made when the record names none.
    RecordedMedium& mediumOf(int n)
    {
        for (qsizetype i = m_run.media.size() - 1; i >= 0; --i)
            if (m_run.media[i].number == n)
                return m_run.media[i];
        RecordedMedium medium;
        medium.number = n;
        m_run.media.append(medium);
        return m_run.media.back();
    }

    RecordedRun& m_run;
    bool m_named = false;
    QList<FileLines> m_fileLines; // by number, in the order of their first line
    qsizetype m_last = -1;        // the numbers' last line
};

// The form of the record whose head line is Line: its version, 0 for none.
int formOf(QByteArrayView line)
{
    if (!line.startsWith(kHeadLine))
        return 0;
    bool ok = false;
    const int version = line.sliced(kHeadLine.size()).toInt(&ok);
    return ok ? version : 0;
}
}

RecordedFile RecordFileLine::file() const
{
    return {medium, unescaped(path), size, unescaped(lastWrite), verified, QByteArray::fromHex(sha256.toByteArray())};
}

std::optional<RecordedRun> ScanMediaRecord(const QString& path, const EachRecordedFile& eachFile, const RecordWanted& wanted)
{
    const RecordFile file(path);
    if (file.fd() < 0)
        return std::nullopt;
    LineStream lines(file.fd(), 0, std::numeric_limits<qint64>::max());
    QByteArrayView line;
    qint64 at = 0;
    if (!lines.next(&line, &at))
        return std::nullopt;
    RecordedRun run;
    run.file = path;
    run.version = formOf(line);
    if (run.version != 1 && run.version != 2)
        return std::nullopt;
    RecordLinesReader reader(run);
    for (int n = 1; lines.next(&line, &at); ++n) {
        if (n % kLinesBetweenLooks == 0 && wanted && !wanted())
            return std::nullopt;
        reader.take(line, at, lines.lineEnd(), eachFile);
    }
    if (lines.failed() || !reader.named())
        return std::nullopt;
    reader.finish();
    // Its writer holds its lock until the record ends or the writer is gone.
    if (run.end == RecordEnd::Open && flock(file.fd(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        run.end = RecordEnd::Going;
    return run;
}

bool ScanRecordedFiles(const RecordedRun& run, const RecordedMedium& medium, const EachRecordedFile& eachFile,
                       const RecordWanted& wanted)
{
    if (medium.files == 0)
        return true;
    if (run.version != 1 && run.version != 2)
        return false;
    const RecordFile file(run.file);
    if (file.fd() < 0)
        return false;
    // The range holds only whole file lines, and other lines between them.
    LineStream lines(file.fd(), medium.filesFrom, medium.filesTo);
    QByteArrayView line;
    qint64 at = 0;
    for (int n = 1; lines.next(&line, &at); ++n) {
        if (n % kLinesBetweenLooks == 0 && wanted && !wanted())
            return false;
        if (line.startsWith('#'))
            continue;
        if (const std::optional<RecordFileLine> f = RecordLinesReader::fileLine(line, run.version); f && f->medium == medium.number)
            eachFile(*f);
    }
    return !lines.failed();
}

std::optional<RecordedRun> ReadMediaRecord(const QString& path)
{
    QList<RecordedFile> files;
    std::optional<RecordedRun> run = ScanMediaRecord(path, [&](const RecordFileLine& line) { files.append(line.file()); });
    if (run)
        run->files = std::move(files);
    return run;
}

QStringList MediaRecordFiles(const QString& folder)
{
    QStringList paths;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names)
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

QList<RecordedRun> ReadMediaRecords(const QString& folder)
{
    QList<RecordedRun> runs;
    for (const QString& path : MediaRecordFiles(folder))
        if (std::optional<RecordedRun> run = ReadMediaRecord(path))
            runs.append(*run);
    return runs;
}
