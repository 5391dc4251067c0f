// The differential copy through the engine's host, against history files that the copy run
// wrote: which files it compares as new, how it reads the picked files, and how it spans
// media without replacing anything there.
#include "engine/CopyOutcomes.h"
#include "support/FileDir.h"
#include "support/History.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {
void setTime(const QByteArray& path, time_t when)
{
    const struct utimbuf times{when, when};
    utime(path.constData(), &times);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

class DiffEngineTest : public QObject {
    Q_OBJECT

    // A source tree on one medium, copied once in full with its history file full.log; the
    // medium emptied after.
    struct Copied {
        RunFixture run;
        TestMedium* medium;
        QString fullLog;
        explicit Copied(qint64 sizeKiB = 4096)
        {
            medium = &run.addMedium(u"m"_s, sizeKiB);
            for (const char* f : {"src/keep.txt", "src/edit.txt", "src/old-name.txt", "src/a/deep.txt", "src/a/b/deeper.txt"})
                setTime(run.writeFile(QString::fromLatin1(f), QByteArray(f) + " v1"), 1000000000);
            RunPlan plan = run.plan();
            run.copy(plan);
            fullLog = run.dir() + u"/logs/full.log"_s;
            QFile::rename(run.log(), fullLog);
            medium->clear();
            run.host.forget();
        }
        // The differential copy of every folder of src as it is now, against Logs.
        RunResult diff(const QStringList& logs) { return run.diff(run.plan(false), logs); }
    };

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // The history file is all a later differential copy needs: an unchanged tree copies
    // nothing, the rows stay as they are, and the history file is only read.
    void unchangedTreeCopiesNothing()
    {
        Copied s;
        const QByteArray recorded = readFile(s.fullLog);
        QCOMPARE(ReadHistoryLines(s.fullLog).size(), 5);
        const RunResult result = s.diff({s.fullLog});
        QVERIFY(s.medium->files().isEmpty());
        QVERIFY(s.run.host.asked.isEmpty());
        QVERIFY(s.run.host.rows.isEmpty());
        QVERIFY(!result.aborted);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.mediaNo, 1);
        QCOMPARE(result.tally.files, 0);
        QCOMPARE(s.run.told(result), QStringList());
        QCOMPARE(readFile(s.fullLog), recorded);
    }

    // What the history does not record as it is now: edited, added, renamed, touched.
    void editedAddedAndRenamedFiles()
    {
        Copied s;
        setTime(s.run.writeFile(u"src/edit.txt"_s, "src/edit.txt v2!"), 1000000000);
        s.run.writeFile(u"src/a/new.txt"_s, "new");
        QVERIFY(QFile::rename(s.run.dir() + u"/src/old-name.txt"_s, s.run.dir() + u"/src/new-name.txt"_s));
        setTime(s.run.path(u"src/a/b/deeper.txt"_s), 1000000002); // only the time changed
        const RunResult result = s.diff({s.fullLog});
        QCOMPARE(s.medium->files(), (QStringList{u"a/b/deeper.txt"_s, u"a/new.txt"_s, u"edit.txt"_s, u"new-name.txt"_s}));
        QCOMPARE(s.medium->read(u"edit.txt"_s), QByteArray("src/edit.txt v2!"));
        QVERIFY(s.run.host.asked.isEmpty());
        QCOMPARE(result.tally.files, 4);
        qint64 bytes = 0;
        for (const char* f : {"edit.txt", "a/new.txt", "new-name.txt", "a/b/deeper.txt"})
            bytes += s.medium->read(QString::fromLatin1(f)).size();
        QCOMPARE(result.tally.bytes, bytes);
        QCOMPARE(result.tally.media, 1);
        // It writes no history of its own.
        QCOMPARE(QDir(s.run.dir() + u"/logs"_s).entryList(QDir::Files), QStringList{u"full.log"_s});
    }

    void acrossAMediumExchange()
    {
        Copied s(256);
        for (int i = 0; i < 3; ++i)
            s.run.writeFile(u"src/a/big%1.bin"_s.arg(i), QByteArray(150 * 1024, char('a' + i)));
        Shelf shelf;
        s.run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) { TakeMedium(*s.medium, shelf); });
        const RunResult result = s.diff({s.fullLog});
        TakeMedium(*s.medium, shelf);
        QStringList taken;
        for (const auto& medium : std::as_const(shelf)) {
            QCOMPARE(medium.size(), 1);
            taken += medium.keys();
            QCOMPARE(medium.first(), QByteArray(150 * 1024, char('a' + medium.firstKey().mid(5, 1).toInt())));
        }
        taken.sort();
        QCOMPARE(taken, (QStringList{u"a/big0.bin"_s, u"a/big1.bin"_s, u"a/big2.bin"_s}));
        QCOMPARE(s.run.host.askedTexts(), (QStringList{u"追加分 2枚目のﾒﾃﾞｨｱを挿入してください"_s,
                                                      u"追加分 3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(s.run.host.unexpected, 0);
        QCOMPARE(result.mediaNo, 3);
        QVERIFY(s.run.host.captions.isEmpty()); // no estimate
    }

    // Names that differ only in letter case are two files: a recorded line answers only for
    // the file of its own name. All files have one content and one time.
    void letterCaseMakesAnotherFile_data()
    {
        QTest::addColumn<QStringList>("atCopy"); // the source at the first copy
        QTest::addColumn<QStringList>("later");  // the source at the differential copy
        QTest::addColumn<int>("logs");           // how often the first copy's history is picked
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("renamed to another case") << QStringList{u"Report.txt"_s} << QStringList{u"report.txt"_s}
                                                 << 1 << QStringList{u"report.txt"_s};
        QTest::newRow("another case beside it") << QStringList{u"A.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                                << 1 << QStringList{u"a.txt"_s};
        QTest::newRow("both recorded") << QStringList{u"A.txt"_s, u"a.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                       << 1 << QStringList{};
        QTest::newRow("the history picked twice") << QStringList{u"A.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                                  << 2 << QStringList{u"a.txt"_s};
        QTest::newRow("a folder in another case") << QStringList{u"Docs/x.txt"_s} << QStringList{u"docs/x.txt"_s}
                                                  << 1 << QStringList{u"docs/x.txt"_s};
    }
    void letterCaseMakesAnotherFile()
    {
        QFETCH(QStringList, atCopy);
        QFETCH(QStringList, later);
        QFETCH(int, logs);
        QFETCH(QStringList, copied);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        auto makeSource = [&](const QStringList& files) {
            QDir(run.dir() + u"/src"_s).removeRecursively();
            QDir().mkpath(run.dir() + u"/src"_s);
            for (const QString& f : files)
                setTime(run.writeFile(u"src/"_s + f, "same"), 1000000000);
        };
        makeSource(atCopy);
        run.copy(run.plan());
        QCOMPARE(ReadHistoryLines(run.log()).size(), atCopy.size());
        medium.clear();
        run.host.forget();
        makeSource(later);
        const RunResult result = run.diff(run.plan(false), QStringList(logs, run.log()));
        QCOMPARE(medium.files(), copied);
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(run.told(result), QStringList());
        QCOMPARE(result.tally.files, copied.size());
    }

    // What a history file holds besides lines: nothing, bytes, other line ends, a long line.
    void badHistoryFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("empty") << QByteArray("") << QStringList{u"keep.txt"_s};
        QTest::newRow("binary") << QByteArray("\x00\xff\x01\x02\r\n\x7f", 7) << QStringList{u"keep.txt"_s};
        QTest::newRow("CR only") << QByteArray("x\r%1\rY") << QStringList{};
        QTest::newRow("LF only") << QByteArray("x\n%1\nY\n") << QStringList{};
        QTest::newRow("mixed, no final break") << QByteArray("x\r\ny\rz\n%1") << QStringList{};
        QTest::newRow("a 10 MB line") << (QByteArray(10 << 20, 'q') + "\r\n%1\r\n") << QStringList{};
    }
    void badHistoryFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, copied);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray keep = run.writeFile(u"src/keep.txt"_s, "k");
        content.replace("%1", HistoryLineOf(keep));
        const QString log = QFile::decodeName(run.writeFile(u"logs/odd.log"_s, content));
        const RunResult result = run.diff(run.plan(false), {log});
        QCOMPARE(medium.files(), copied);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(run.told(result), QStringList());
    }

    // A picked file that cannot be read ends the copy before anything is copied, and says
    // which one.
    void unreadableHistoryFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing when loaded") << "missing";
        QTest::newRow("a folder") << "folder";
    }
    void unreadableHistoryFile()
    {
        QFETCH(QString, kind);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        const QString good = QFile::decodeName(run.writeFile(u"logs/good.log"_s, ""));
        const QString bad = run.dir() + u"/logs/bad.log"_s;
        if (kind == u"folder"_s)
            QDir().mkpath(bad);
        const RunResult result = run.diff(run.plan(false), {good, bad});
        QVERIFY2(result.error.contains(bad), qPrintable(result.error));
        QVERIFY(medium.files().isEmpty());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(result.tally.files, 0);
    }

    // More rows and more files than are searched ahead of the comparison: the files that the
    // history does not record are copied in row order, each row's in the order its search
    // lists them; the folders gone since the list was made are named in the report.
    void manyRowsInTheirOrder()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const int rows = 90, files = 60;
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < files; ++f)
                run.writeFile(u"src/d%1/f%2.txt"_s.arg(r, 2, 10, QChar(u'0')).arg(f), "x");
        const RunPlan plan = run.plan(false);
        QCOMPARE(plan.rows.size(), rows + 1);
        // New: file 7 of every folder, and every file of every eleventh folder.
        const auto isNew = [](int r, int f) { return f == 7 || r % 11 == 0; };
        QByteArray recorded;
        for (int r = 0; r < rows; ++r)
            for (int f = 0; f < files; ++f)
                if (!isNew(r, f))
                    recorded += HistoryLineOf(run.path(u"src/d%1/f%2.txt"_s.arg(r, 2, 10, QChar(u'0')).arg(f))) + "\r\n";
        const QString log = QFile::decodeName(run.writeFile(u"logs/all.log"_s, recorded));
        const QStringList gone{u"d13"_s, u"d57"_s};
        for (const QString& folder : gone)
            QVERIFY(QDir(run.dir() + u"/src/"_s + folder).removeRecursively());

        QByteArrayList expected;
        for (const PlannedRow& row : plan.rows) {
            FileList listed;
            if (!FindFiles(plan.sourceFolder, row.path, u"*.*"_s, kFileSelection, listed))
                continue;
            for (const QByteArray& path : listed.paths()) {
                const QByteArray name = ExtractFileName(path);
                const int r = row.path.mid(2, 2).toInt();
                if (isNew(r, name.mid(1, name.indexOf('.') - 1).toInt()))
                    expected.append(path);
            }
        }
        QCOMPARE(expected.size(), 9 * 60 + 79); // nine folders whole, one file of each other one left
        QByteArrayList copied;
        run.port.beforeCopy = [&](const QByteArray& source, const QByteArray&) { copied.append(source); };
        const RunResult result = run.diff(plan, {log});
        QCOMPARE(copied, expected);
        QCOMPARE(medium.files().size(), expected.size());
        QCOMPARE(result.tally.files, expected.size());
        QCOMPARE(ReportedUnder(run.told(result), SkipHeading(SkipReason::FolderUnreadable)),
                 (QStringList{DisplayPath(run.source() + "/d13/"), DisplayPath(run.source() + "/d57/")}));
    }

    // Aborted while the first rows are compared and later ones are still searched: the run
    // ends there, with nothing copied.
    void abortWhileRowsAreSearched()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        for (int r = 0; r < 60; ++r)
            for (int f = 0; f < 100; ++f)
                run.writeFile(u"src/d%1/f%2.txt"_s.arg(r).arg(f), "x");
        const QString empty = QFile::decodeName(run.writeFile(u"logs/empty.log"_s, QByteArray()));
        int steps = 0;
        run.host.onStep = [&] {
            if (++steps == 50)
                run.host.wanted = false;
        };
        int copies = 0;
        run.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { ++copies; };
        const RunResult result = run.diff(run.plan(false), {empty});
        QVERIFY(result.aborted);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(copies, 0);
        QVERIFY(medium.files().isEmpty());
        QCOMPARE(run.host.statuses.last(), u"/d0/差分検索中"_s); // the first row of files
    }

    // Abort between files: what was copied stays; the picked history files stay as they were.
    void abortBetweenFiles()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        for (const char* f : {"src/1.txt", "src/2.txt", "src/3.txt", "src/a/4.txt"})
            run.writeFile(QString::fromLatin1(f), f);
        const QString empty = QFile::decodeName(run.writeFile(u"logs/empty.log"_s, QByteArray()));
        int copies = 0;
        run.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            if (++copies == 2)
                run.host.wanted = false; // taken at the next step
        };
        const RunResult result = run.diff(run.plan(false), {empty});
        QVERIFY(result.aborted);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(copies, 2);
        QCOMPARE(medium.files().size(), 2); // the first, and the one under way
        QVERIFY(QFile::exists(empty));
        QCOMPARE(QFileInfo(empty).size(), 0);
        QVERIFY(run.host.asked.isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, DiffEngineTest)
#include "tst_diffengine.moc"
