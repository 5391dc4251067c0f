/*
 * Turns a record's text back into a RecordedRun. ReadMediaRecords lists the folder and passes each
 * name to ReadMediaRecord, which checks the head line, splits the text into lines and fields, and
 * hands the lines after the first "# run" to readLine. A "# finished" line finds its medium
 * through mediumOf.
 */
#include "engine/MediaRecordReader.h"
#include "support/RegularFile.h"

#include <QDir>

namespace {
const QByteArray kHeadLine = "# brindlemar media record ";

// Medium numbers start at 1: "0", "-3", an empty field or other text gives none, and readLine then
// skips the line.
std::optional<int> number(const QByteArray& field)
{
    bool ok = false;
    const int n = field.toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

// The last medium of that number, made when the record names none.
RecordedMedium& mediumOf(RecordedRun& run, int n)
{
    // Searched from the back, so that the latest medium counts when a number occurs twice. The
    // reference returned holds only until run.media next grows.
    for (qsizetype i = run.media.size() - 1; i >= 0; --i)
        if (run.media[i].number == n)
            return run.media[i];
    RecordedMedium medium;
    medium.number = n;
    run.media.append(medium);
    return run.media.back();
}

// Takes one line after the run's, its fields unescaped.
void readLine(RecordedRun& run, const QByteArrayList& f)
{
    const QByteArray& kind = f[0];
    if (kind == "# medium" && f.size() >= 5) {
        if (const std::optional<int> n = number(f[1])) {
            bool ok = false;
            // An empty capacity leaves ok false and is kept as unknown, not as 0.
            const qint64 capacity = f[4].toLongLong(&ok);
            run.media.append({*n, QString::fromUtf8(f[2]), QString::fromUtf8(f[3]),
                              ok ? std::optional<qint64>(capacity) : std::nullopt, QByteArray(), false});
        }
    } else if (kind == "# finished" && f.size() >= 4) {
        if (const std::optional<int> n = number(f[1])) {
            RecordedMedium& medium = mediumOf(run, *n);
            medium.finished = f[2];
            medium.verified = f[3] == "yes";
        }
    } else if (kind == "# aborted" && f.size() >= 2) {
        run.end = RecordEnd::Aborted;
        run.endTime = f[1];
    } else if (kind == "# ended" && f.size() >= 2) {
        // The abort's time stays: aborted at 15:40:00 and ended at 15:40:01 gives Aborted with
        // 15:40:00.
        if (run.end != RecordEnd::Aborted) {
            run.end = RecordEnd::Ended;
            run.endTime = f[1];
        }
    } else if (!kind.startsWith('#') && f.size() == 5) {
        bool sized = false;
        const quint64 size = f[2].toULongLong(&sized);
        const std::optional<int> n = number(f[0]);
        if (n && sized && f[1].startsWith('/'))
            run.files.append({*n, f[1], size, f[3], f[4] == "yes"});
    }
}
}

std::optional<RecordedRun> ReadMediaRecord(const QString& path)
{
    QByteArray text;
    if (ReadRegularFile(path, &text) != FileRead::Done || !text.startsWith(kHeadLine))
        return std::nullopt;
    QByteArrayList lines = text.split('\n');
    lines.removeLast(); // what follows the last line feed: nothing, or a cut line
    RecordedRun run;
    run.file = path;
    bool named = false;
    for (const QByteArray& l : std::as_const(lines)) {
        // Split before unescaping: a tab within a name is still a backslash and a "t" here, so it
        // cannot pass for a separator. An empty line gives one empty field, so fields[0] exists.
        QByteArrayList fields = l.split('\t');
        for (QByteArray& field : fields)
            field = UnescapeRecordField(field);
        if (fields[0] == "# run" && fields.size() >= 3 && !named) {
            named = true;
            run.kind = fields[1] == RecordKindWord(RecordKind::DiffCopy) ? RecordKind::DiffCopy : RecordKind::Copy;
            run.start = fields[2];
        } else if (named) {
            readLine(run, fields);
        }
    }
    if (!named)
        return std::nullopt;
    return run;
}

QList<RecordedRun> ReadMediaRecords(const QString& folder)
{
    QList<RecordedRun> runs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::Reversed);
    // A file that yields no run is left out; the others are still read.
    for (const QString& name : names)
        if (std::optional<RecordedRun> run = ReadMediaRecord(folder + QLatin1Char('/') + name))
            runs.append(*run);
    return runs;
}
