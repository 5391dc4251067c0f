/*
 * Gives copy tests predictable file contents and reads back what a run left behind. Files that
 * cannot be opened give empty results, and badly ended history lines give a marker in place of the
 * lines. Taking a medium moves its files into memory, so the same medium can serve again.
 */
#include "tests/harness/CopyChecks.h"
#include "engine/MediaRecordReader.h"
#include "support/History.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

QByteArray Content(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // 31 is odd, so the pattern repeats only after 256 bytes.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7) & 0xff);
    return data;
}

QByteArray ContentOf(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray HistoryLineOf(const QByteArray& path)
{
    struct stat st;
    stat(path.constData(), &st);
    return FormatLogLine(path, FindData{0, quint64(st.st_size), st.st_mtim.tv_sec});
}

QByteArrayList ReadHistoryLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    if (!all.isEmpty() && !all.endsWith("\r\n"))
        return {"<no CR LF at the end>"};
    QByteArrayList lines = all.split('\n');
    // The text ends with LF or is empty, so split leaves one empty last piece that is no line.
    lines.removeLast();
    for (QByteArray& l : lines) {
        if (!l.endsWith('\r'))
            return {"<line without CR>"};
        l.chop(1);
    }
    return lines;
}

QStringList ReportedUnder(const QStringList& messages, const QString& heading)
{
    QStringList paths;
    for (const QString& message : messages) {
        const QStringList lines = message.split(QLatin1Char('\n'));
        // The condition steps past the heading before each read; when indexOf gives -1, the
        // message is skipped.
        for (qsizetype i = lines.indexOf(heading); i >= 0 && ++i < lines.size() && !lines[i].endsWith(QLatin1Char(':'));)
            paths << lines[i];
    }
    return paths;
}

void TakeMedium(TestMedium& medium, Shelf& shelf)
{
    QMap<QString, QByteArray> files;
    for (const QString& f : medium.files())
        files.insert(f, medium.read(f));
    // The contents are already read into files, so the medium can be emptied afterwards.
    shelf.append(files);
    medium.clear();
}

int RecordedMedia(const QString& folder)
{
    const QList<RecordedRun> runs = ReadMediaRecords(folder);
    return runs.isEmpty() ? 0 : int(runs.first().media.size());
}
