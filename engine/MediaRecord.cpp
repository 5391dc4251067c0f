/*
 * Writes a run's record as a text file of tab-separated lines, and closes it for good at the first
 * write that fails. Open makes a new file under a name of its own, locks it and writes the head;
 * the lines for media, files and the run's end are then appended. File lines gather in memory and
 * go out ahead of the next line of another kind or with a flush, so the file keeps the order of
 * the calls. Once the file is closed, later calls write nothing, and the error text tells why a
 * write failed.
 */
#include "engine/MediaRecord.h"
#include "support/History.h"
#include "winglue/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Names tried for runs that start in the same second: "~02" up to "~99" after the time.
constexpr int kSameSecondNames = 99;

const QByteArray kHead = "# brindlemar media record " + QByteArray::number(kMediaRecordVersion) + "\n"
                         "# file lines: medium, path on the medium, size in bytes, last write (UTC), verified"
                         " (yes or no), SHA-256 (hex; empty when not taken), separated by tabs; in every field"
                         " \\\\ stands for a backslash, \\t for a tab and \\n for a line feed\n";

QByteArray yesNo(bool yes)
{
    return yes ? "yes" : "no";
}

// Escaping each field keeps a tab or line feed in a file name from starting a new field or line;
// the tabs and the line feed added here are the only real ones.
QByteArray line(std::initializer_list<QByteArray> fields)
{
    QByteArrayList escaped;
    for (const QByteArray& f : fields)
        escaped.append(EscapeRecordField(f));
    return escaped.join('\t') + '\n';
}

// Makes the folder's entries durable; false when it cannot.
bool syncFolder(const QString& folder)
{
    const FileHandle dir(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && fsync(dir.fd()) == 0;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes Folder with its missing parents: 0, or the errno of the first that cannot be made.
int makeFolders(const QByteArray& folder)
{
    // The whole path is tried first, and parents are made only when one is missing. For /a/b/c
    // with only /a there, c fails, the call for /a/b succeeds, and c is tried again.
    if (mkdir(folder.constData(), 0777) == 0)
        return 0;
    // The name may belong to a file, which is no use as a folder; a link to a folder will do.
    if (errno == EEXIST)
        return QFileInfo(QFile::decodeName(folder)).isDir() ? 0 : ENOTDIR;
    const qsizetype slash = folder.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0)
        return errno;
    if (const int error = makeFolders(folder.left(slash)))
        return error;
    // A folder that someone else made in the meantime counts as made.
    return mkdir(folder.constData(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}
}

QByteArray RecordKindWord(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Copy:
        return "copy";
    case RecordKind::DiffCopy:
        return "diff";
    }
    return "copy";
}

// The backslash is escaped too, so a name that really holds a backslash followed by t is not read
// back as a tab.
QByteArray EscapeRecordField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (char c : field) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

QByteArray UnescapeRecordField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    // Pairs are taken from left to right: two backslashes and a t give one backslash and a t, not
    // a tab. A backslash at the very end sees '\0' as its next character and is kept.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        if (field[i] == '\\' && (next == '\\' || next == 't' || next == 'n')) {
            out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += field[i]; // a backslash that escapes nothing stays as it is
        }
    }
    return out;
}

MediaRecord::MediaRecord(FileHandle file, QString fileName)
    : m_file(std::move(file)), m_fileName(std::move(fileName))
{
}

MediaRecord MediaRecord::Failed(QString error)
{
    MediaRecord record;
    record.m_error = std::move(error);
    return record;
}

MediaRecord MediaRecord::Open(const QString& folder, RecordKind kind, qint64 startUtc, const QByteArray& sourceFolder)
{
    // Kind and start time are set on a failed record as well.
    MediaRecord record = OpenFile(folder, kind, startUtc, sourceFolder);
    record.m_kind = kind;
    record.m_startUtc = startUtc;
    return record;
}

MediaRecord MediaRecord::OpenFile(const QString& folder, RecordKind kind, qint64 startUtc, const QByteArray& sourceFolder)
{
    // Asked before the folder is made: only a new folder needs its parent synced further down.
    const bool existed = QFileInfo(folder).isDir();
    if (const int error = existed ? 0 : makeFolders(QFile::encodeName(QDir::cleanPath(folder)))) {
        qCWarning(lcBrindlemar) << "the media record's folder" << folder << "cannot be made:" << errorText(error)
                                << "- the run is not recorded";
        return Failed(QStringLiteral("ｺﾋﾟｰ記録のﾌｫﾙﾀﾞ %1 を作れません: %2").arg(folder, errorText(error)));
    }
    // A copy run started at second 0 gets 1970-01-01_00-00-00_copy.txt; if that name is taken,
    // 1970-01-01_00-00-00~02_copy.txt is tried next.
    const QString stamp = QDateTime::fromSecsSinceEpoch(startUtc, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = QLatin1Char('_') + QString::fromLatin1(RecordKindWord(kind)) + QStringLiteral(".txt");
    for (int n = 1; n <= kSameSecondNames; ++n) {
        const QString name = folder + QLatin1Char('/') + stamp
            + (n == 1 ? QString() : QStringLiteral("~%1").arg(n, 2, 10, QLatin1Char('0'))) + suffix;
        // O_EXCL makes the check for a taken name and the creation one step, so two runs cannot
        // share a file and an older record is never overwritten.
        FileHandle file(open(QFile::encodeName(name).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
        // Kept at once, since later calls may change errno.
        const int error = file.valid() ? 0 : errno;
        if (error == EEXIST)
            continue;
        if (error) {
            qCWarning(lcBrindlemar) << "the media record" << name << "cannot be made:" << errorText(error)
                                    << "- the run is not recorded";
            return Failed(QStringLiteral("ｺﾋﾟｰ記録 %1 を作れません: %2").arg(name, errorText(error)));
        }
        // Held while the record is written: released with the file, however the run ends.
        if (flock(file.fd(), LOCK_EX | LOCK_NB) != 0)
            qCWarning(lcBrindlemar) << "the media record" << name << "cannot be locked:" << errorText(errno);
        // A lock that was refused is only logged; the record is written without it.
        MediaRecord record(std::move(file), name);
        record.Write(kHead + line({"# run", RecordKindWord(kind), FormatUtcTime(startUtc), sourceFolder}));
        // Write drops the file when it fails, so an invalid file here means the head did not get
        // out.
        if (!record.writing()) {
            QFile::remove(name); // holds nothing of a record
            return Failed(record.m_error);
        }
        // The new name survives a power cut once its folder is durable (and a new folder's).
        if (!(record.Flush() && syncFolder(folder) && (existed || syncFolder(QFileInfo(folder).path()))))
            qCWarning(lcBrindlemar) << "the media record" << name << "may not be durable";
        return record;
    }
    qCWarning(lcBrindlemar) << "the media record's folder" << folder << "holds too many records of"
                            << stamp << "- the run is not recorded";
    return Failed(QStringLiteral("ｺﾋﾟｰ記録のﾌｫﾙﾀﾞ %1 に同じ時刻の記録が多すぎます").arg(folder));
}

void MediaRecord::Write(const QByteArray& line)
{
    if (!m_file.valid())
        return;
    // The waiting file lines go first, which keeps them under the medium they were copied to. An
    // empty argument writes just those.
    const QByteArray text = std::exchange(m_pending, QByteArray()) + line;
    if (text.isEmpty())
        return;
    struct stat st;
    // The size before the write is where a partly written text is cut off again; -1 means it is
    // not known, and nothing is cut.
    const off_t before = fstat(m_file.fd(), &st) == 0 ? st.st_size : -1;
    qsizetype done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = write(m_file.fd(), text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes is treated as a full disk; otherwise the loop would never
        // end.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (done == text.size())
        return;
    // A cut line would run into whatever a reader takes for the next one.
    if (done > 0 && (before < 0 || ftruncate(m_file.fd(), before) != 0))
        qCWarning(lcBrindlemar) << "the media record" << m_fileName << "ends in a cut line";
    qCWarning(lcBrindlemar) << "the media record" << m_fileName << "cannot be written:" << errorText(error)
                            << "- it ends here";
    m_error = QStringLiteral("ｺﾋﾟｰ記録 %1 を書けません: %2 (記録はここまでです)").arg(m_fileName, errorText(error));
    // Closing the file also gives up its lock and turns every later write into a no-op, so nothing
    // follows the gap.
    m_file.reset();
}

void MediaRecord::MediumStarted(int number, const RemovableDrive& medium)
{
    // A medium of unknown size gets an empty last field, not a 0.
    Write(line({"# medium", QByteArray::number(number), medium.label.toUtf8(), medium.uuid.toUtf8(),
                medium.size ? QByteArray::number(*medium.size) : QByteArray()}));
}

// The line only joins the pending text here, so a write error shows up at a later call. The path
// gets a leading slash, and an empty hash gives an empty last field.
void MediaRecord::FileCopied(int number, const QByteArray& relative, const FindData& entry, bool verified,
                             const QByteArray& sha256)
{
    // Written with the next line of another kind, or by the next flush.
    if (m_file.valid())
        m_pending += line({QByteArray::number(number), '/' + relative, QByteArray::number(entry.size),
                           FormatUtcTime(entry.lastWriteUtc), yesNo(verified), sha256.toHex()});
}

void MediaRecord::MediumFinished(int number, MediumProof proof, const QString& why, qint64 whenUtc)
{
    // The fourth field is the verdict; only "failed" and "unproven" are followed by a fifth, the
    // reason.
    const QByteArray head[] = {"# finished", QByteArray::number(number), FormatUtcTime(whenUtc)};
    switch (proof) {
    case MediumProof::Unverified:
        Write(line({head[0], head[1], head[2], "no"}));
        return;
    case MediumProof::Proven:
        Write(line({head[0], head[1], head[2], "yes"}));
        return;
    case MediumProof::Failed:
        Write(line({head[0], head[1], head[2], "failed", why.toUtf8()}));
        return;
    case MediumProof::NotProven:
        Write(line({head[0], head[1], head[2], "unproven", why.toUtf8()}));
        return;
    }
}

void MediaRecord::Aborted(qint64 whenUtc)
{
    // The file stays open, so an end line can still follow.
    Write(line({"# aborted", FormatUtcTime(whenUtc)}));
}

void MediaRecord::Ended(qint64 whenUtc)
{
    // The end line also carries out the file lines still pending; they are synced before the file
    // is closed and its lock released.
    Write(line({"# ended", FormatUtcTime(whenUtc)}));
    (void)Flush();
    m_file.reset();
}

bool MediaRecord::Flush()
{
    Write(QByteArray());
    // Without an open file there is nothing to sync, so the answer is true, even if the write just
    // above failed; that failure is told by the error text.
    if (!m_file.valid())
        return true;
    if (fdatasync(m_file.fd()) == 0)
        return true;
    const int error = errno;
    qCWarning(lcBrindlemar) << "the media record" << m_fileName << "could not be made durable:" << errorText(error);
    // An earlier error is kept. Unlike a failed write, a failed sync leaves the file open and the
    // record goes on.
    if (m_error.isEmpty())
        m_error = QStringLiteral("ｺﾋﾟｰ記録 %1 を保存できません: %2").arg(m_fileName, errorText(error));
    return false;
}
