#include "tests/harness/CopyChecks.h"
#include "support/History.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

QByteArray Content(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7) & 0xff);
    return data;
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
    lines.removeLast();
    for (QByteArray& l : lines) {
        if (!l.endsWith('\r'))
            return {"<line without CR>"};
        l.chop(1);
    }
    return lines;
}

void TakeMedium(TestMedium& medium, Shelf& shelf)
{
    QMap<QString, QByteArray> files;
    for (const QString& f : medium.files())
        files.insert(f, medium.read(f));
    shelf.append(files);
    medium.clear();
}

CopyFixture::CopyFixture(qint64 sizeKiB, bool withHistory, TestMedium::Kind kind)
{
    medium = &app.addMedium(QStringLiteral("m1"), sizeKiB, kind);
    setUp(withHistory);
}

CopyFixture::CopyFixture(std::unique_ptr<TestMedium> made, bool withHistory)
{
    medium = &app.addMedium(std::move(made));
    setUp(withHistory);
}

void CopyFixture::setUp(bool withHistory)
{
    QByteArray settings = "[Sound]\r\nDiskFullBeep=\"s440:10\"\r\n";
    if (withHistory)
        settings += "[Program]\r\nLogFolder=" + QFile::encodeName(app.dir()) + "/logs/\r\n";
    app.writeFile(QStringLiteral("brindlemar.INI"), settings);
    QDir().mkpath(app.dir() + QStringLiteral("/logs"));
    log = app.dir() + QStringLiteral("/logs/run.log");
}

void CopyFixture::start()
{
    app.start();
    app.chooseSource(app.dir() + QStringLiteral("/src"));
    app.chooseDrive(0);
}

void CopyFixture::copy(bool answerHistory)
{
    if (answerHistory)
        app.prompts.answer(log);
    app.choose("MRCopy");
}

void CopyFixture::diff(const QStringList& logs)
{
    app.prompts.answer(logs);
    app.choose("MRDiffCopy");
}
