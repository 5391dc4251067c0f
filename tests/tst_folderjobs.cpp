// The folder walk and the size calculation as jobs: through their host, the stop at each
// point where the calculation tests it, and through the thread that runs them for the window.
#include "engine/FolderWalk.h"
#include "engine/JobRun.h"
#include "engine/SizeCalculation.h"
#include "support/FolderSizes.h"
#include "support/RowFiles.h"
#include "tests/harness/MediaTestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A host whose answers the test scripts: Step sees each status text as it is shown, on the
// job's thread, before the job goes on.
class ScriptedJobHost : public JobHost {
public:
    std::atomic<bool> wanted{true};
    std::function<void(const QString&)> step;
    QStringList statuses;

    bool Wanted() override { return wanted; }
    void ShowStatus(const QString& text) override
    {
        statuses.append(text);
        if (step)
            step(text);
    }
};

class Tree {
public:
    QByteArray root() const { return QFile::encodeName(m_dir.path()) + "/src"; }
    QByteArray write(const QString& relative, const QByteArray& content)
    {
        const QString path = m_dir.path() + u"/src/"_s + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return QFile::encodeName(path);
    }

private:
    QTemporaryDir m_dir;
};

using Records = QList<QPair<qint64, qint64>>;

Records recordsOf(const SizeResult& result)
{
    Records records;
    for (const RowSize& row : result.records)
        records.append({row.fileCount, row.totalBytes});
    return records;
}
}

class FolderJobsTest : public QObject {
    Q_OBJECT
private slots:
    // The stop ends the calculation at the next test: a row stopped in its search gets no
    // record, one stopped before it is measured has its files and no bytes.
    void stop_data()
    {
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<Records>("records");
        QTest::newRow("during the search of /a/") << u"/a/ ﾌｧｲﾙ検索中"_s << Records{{2, 3}};
        QTest::newRow("before /a/ is measured") << u"/a/ 容量計算中"_s << Records{{2, 3}, {2, 0}};
        QTest::newRow("before /b/ is measured") << u"/b/ 容量計算中"_s << Records{{2, 3}, {2, 30}, {2, 0}};
        QTest::newRow("not stopped") << QString() << Records{{2, 3}, {2, 30}, {2, 300}};
    }
    void stop()
    {
        QFETCH(QString, stopAt);
        QFETCH(Records, records);
        Tree tree;
        tree.write(u"x1"_s, "x");
        tree.write(u"x2"_s, "xx");
        tree.write(u"a/a1"_s, QByteArray(10, 'a'));
        tree.write(u"a/a2"_s, QByteArray(20, 'a'));
        tree.write(u"b/b1"_s, QByteArray(100, 'b'));
        tree.write(u"b/b2"_s, QByteArray(200, 'b'));
        ScriptedJobHost host;
        host.step = [&](const QString& text) {
            if (text == stopAt)
                host.wanted = false;
        };
        const SizeResult result = MeasureRows({tree.root(), {"/", "/a/", "/b/"}, {u"*.*"_s}}, host);
        QCOMPARE(recordsOf(result), records);
        QCOMPARE(result.stopped, !stopAt.isEmpty());
        QVERIFY(result.error.isEmpty());
        QCOMPARE(host.statuses.last(), stopAt.isEmpty() ? u"/b/ 容量計算中"_s : stopAt);
    }

    void fileRemovedAfterTheSearchCountsZero()
    {
        Tree tree;
        tree.write(u"keep"_s, QByteArray(10, 'k'));
        const QByteArray gone = tree.write(u"gone"_s, QByteArray(100, 'g'));
        ScriptedJobHost host;
        host.step = [&](const QString& text) {
            if (text == u"/ 容量計算中"_s)
                ::unlink(gone.constData());
        };
        const SizeResult result = MeasureRows({tree.root(), {"/"}, {u"*.*"_s}}, host);
        QVERIFY(!QFile::exists(QFile::decodeName(gone)));
        QCOMPARE(recordsOf(result), (Records{{2, 10}}));
        QVERIFY(result.error.isEmpty());
    }

    // The files of a row: each mask in turn, each file once where it was first found; the
    // size calculation counts exactly these.
    void rowFiles()
    {
        Tree tree;
        tree.write(u"a.txt"_s, QByteArray(1, 'a'));
        tree.write(u"b.TXT"_s, QByteArray(2, 'b'));
        tree.write(u"c.dat"_s, QByteArray(4, 'c'));
        tree.write(u"sub/d.txt"_s, QByteArray(8, 'd'));
        const QStringList masks{u"c*"_s, u"*.txt"_s, u"a*"_s};
        FileList files;
        QVERIFY(RowFiles(tree.root(), "/", masks, files));
        QByteArrayList names;
        for (const QByteArray& path : files.paths())
            names.append(ExtractFileName(path));
        QCOMPARE(names.mid(0, 1), QByteArrayList{"c.dat"});
        std::sort(names.begin() + 1, names.end()); // the order within a search is the folder's
        QCOMPARE(names, (QByteArrayList{"c.dat", "a.txt", "b.TXT"}));
        ScriptedJobHost host;
        QCOMPARE(recordsOf(MeasureRows({tree.root(), {"/"}, masks}, host)), (Records{{3, 7}}));
        QCOMPARE(FolderBytes(tree.root(), "/", masks), 7);
        FileList none;
        QVERIFY(!RowFiles(tree.root(), "/gone/", masks, none));
        QVERIFY(none.isEmpty());
    }

    // The walk lists the source folder and every folder below it relative to the label, in
    // the walk's order or sorted by the rows' texts; the status line follows it.
    void walk_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QByteArrayList>("rows");
        // Each folder's subtree follows it at once; sorted, " " comes before "/".
        QTest::newRow("walk's order") << false << QByteArrayList{"/", "/a/", "/a/y/", "/a b/"};
        QTest::newRow("sorted") << true << QByteArrayList{"/", "/a b/", "/a/", "/a/y/"};
    }
    void walk()
    {
        QFETCH(bool, sorted);
        QFETCH(QByteArrayList, rows);
        Tree tree;
        tree.write(u"a/y/f"_s, "f");
        tree.write(u"a b/f"_s, "f");
        ScriptedJobHost host;
        const WalkResult result = WalkFolders({tree.root() + '/', tree.root(), sorted}, host);
        QCOMPARE(result.rows, rows);
        QVERIFY(!result.stopped);
        QCOMPARE(host.statuses.value(0), QFile::decodeName(tree.root()) + u"  検索中"_s);
    }

    // A tree wide enough to be walked by several threads at once lists its folders in the
    // order of CollectFolders all the same.
    void wideWalkKeepsTheOrder()
    {
        Tree tree;
        for (int a = 0; a < 12; ++a)
            for (int b = 0; b < 30; ++b)
                tree.write(u"g%1/p%2/%3/f"_s.arg(a).arg(29 - b).arg(b % 3 ? u"x"_s : u"y z"_s), "f");
        QByteArrayList expected;
        CollectFolders(tree.root() + '/', expected);
        for (QByteArray& path : expected)
            path.remove(0, tree.root().size());
        QCOMPARE(expected.size(), 1 + 12 + 12 * 30 * 2);
        ScriptedJobHost host;
        const WalkResult result = WalkFolders({tree.root() + '/', tree.root(), false}, host);
        QCOMPARE(result.rows, expected);
        QVERIFY(!result.stopped);
    }

    void walkStopped()
    {
        Tree tree;
        tree.write(u"a/f"_s, "f");
        ScriptedJobHost host;
        host.wanted = false;
        const WalkResult result = WalkFolders({tree.root() + '/', tree.root(), false}, host);
        QVERIFY(result.stopped);
    }

    // On the thread that runs it for the window: the status line comes latest-only and before
    // the end; the end on the owner's thread, with the result; the stop ends it early.
    void onItsThread()
    {
        Tree tree;
        for (int i = 0; i < 200; ++i)
            tree.write(u"d%1/f"_s.arg(i), "12345");
        QByteArrayList rows;
        for (int i = 0; i < 200; ++i)
            rows.append("/d" + QByteArray::number(i) + '/');
        QStringList shown;
        JobRun jobs([&](const QString& text) { shown.append(text); });
        std::optional<SizeResult> ended;
        QThread* endedOn = nullptr;
        jobs.Start<SizeResult>([&](JobHost& host) { return MeasureRows({tree.root(), rows, {u"*"_s}}, host); },
                               [&](const SizeResult& result) {
                                   ended = result;
                                   endedOn = QThread::currentThread();
                               });
        QVERIFY(!ended); // the owner's thread never waits for the job
        QTRY_VERIFY(ended.has_value());
        QCOMPARE(endedOn, QThread::currentThread());
        QCOMPARE(ended->records.size(), 200);
        QCOMPARE(ended->records.last().totalBytes, 5);
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.size() < 400); // latest-only: not every text
        QCOMPARE(shown.last(), u"/d199/ 容量計算中"_s);

        ended.reset();
        jobs.Start<SizeResult>([&](JobHost& host) { return MeasureRows({tree.root(), rows, {u"*"_s}}, host); },
                               [&](const SizeResult& result) { ended = result; });
        jobs.Stop();
        QTRY_VERIFY(ended.has_value());
        QVERIFY(ended->stopped);
        QVERIFY(ended->records.size() < 200);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, FolderJobsTest)
#include "tst_folderjobs.moc"
