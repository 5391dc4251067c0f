// The copy engine through its host, as the window drives it but without it: the spanning
// rules on real media (which outcome asks for the next medium, which skips the file, the
// retry after OK, the medium count, the batch commits and the history lines), the rows, the
// status line and the bar. (The waits for the next medium are tst_nextmedium's.)
#include "engine/CopyBatch.h"
#include "engine/CopyRun.h"
#include "engine/MediaRecordReader.h"
#include "support/FileDir.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/RunFixture.h"
#include "tests/harness/ServiceStandIn.h"
#include "winglue/CopySession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kTooLarge = u"次のﾌｧｲﾙはﾒﾃﾞｨｱに入りきらないのでｺﾋﾟｰしていません:"_s;
const QString kUnreadable = u"次のﾌｧｲﾙはｺﾋﾟｰ元から読めなかったのでｺﾋﾟｰしていません:"_s;

// A source disk that fails (helper_failingsource), mounted over a folder: it serves the files
// of Backing, and fails those whose names say so.
class FailingSource {
public:
    FailingSource(const QByteArray& backing, const QByteArray& mountPoint) : m_mountPoint(mountPoint)
    {
        struct stat folder;
        if (stat(mountPoint.constData(), &folder) != 0
            || !QProcess::startDetached(HelperProgram(u"helper_failingsource"_s),
                                        {QFile::decodeName(backing), QFile::decodeName(mountPoint)}))
            return;
        struct stat now;
        for (int wait = 0; wait < 250 && !m_mounted; ++wait) {
            m_mounted = stat(mountPoint.constData(), &now) == 0 && now.st_dev != folder.st_dev;
            if (!m_mounted)
                QThread::msleep(20);
        }
    }
    ~FailingSource()
    {
        if (m_mounted)
            (void)RunSystemTool(u"fusermount"_s, {u"-u"_s, u"-z"_s, QFile::decodeName(m_mountPoint)});
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_mountPoint;
    bool m_mounted = false;
};

QByteArrayList lines(std::initializer_list<QByteArray> paths)
{
    QByteArrayList out;
    for (const QByteArray& p : paths)
        out.append(HistoryLineOf(p));
    return out;
}

// What the host was told of each row, in order: a row is done once its batch is durable,
// which may come after later rows began.
using RowStories = QMap<int, QList<RowState>>;
RowStories StoriesOf(const QList<std::pair<int, RowState>>& told)
{
    RowStories stories;
    for (const auto& [row, state] : told)
        stories[row].append(state);
    return stories;
}
const QList<RowState> kDone{RowState::Copying, RowState::Done};
}

class CopyEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // Every checked row in order: grayed while copied, done after; each file lands below its
    // row's folder and gets its line, in copy order; the status line tells each step.
    void rowsLandInTheirFoldersWithTheirLines()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray top = run.writeFile(u"src/top.txt"_s, "top");
        const QByteArray x = run.writeFile(u"src/a/x.txt"_s, "x");
        const QByteArray y = run.writeFile(u"src/a/b/y.txt"_s, "y");
        QDir().mkpath(run.dir() + u"/src/empty"_s);
        QDir().mkpath(run.dir() + u"/src/void"_s);
        RunPlan plan = run.plan();
        QCOMPARE(plan.rows.size(), 5);
        QCOMPARE(plan.rows[3].path, QByteArray("/empty/"));
        plan.rows[3].checked = false;
        const RunResult result = run.copy(plan);

        QVERIFY(!result.aborted);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.mediaNo, 1);
        QCOMPARE(result.folderIndex, 5);
        QCOMPARE(medium.files(), (QStringList{u"a/b/y.txt"_s, u"a/x.txt"_s, u"top.txt"_s}));
        QCOMPARE(medium.read(u"top.txt"_s), QByteArray("top"));
        QCOMPARE(medium.read(u"a/x.txt"_s), QByteArray("x"));
        QCOMPARE(medium.read(u"a/b/y.txt"_s), QByteArray("y"));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(medium.path()) + u"/empty"_s)); // not checked
        QVERIFY(QFileInfo(QFile::decodeName(medium.path()) + u"/void"_s).isDir()); // checked, though empty
        QCOMPARE(StoriesOf(run.host.rows), (RowStories{{0, kDone}, {1, kDone}, {2, kDone}, {4, kDone}}));
        QCOMPARE(ReadHistoryLines(run.log()), lines({top, x, y}));
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(result.tally.files, 3);
        QCOMPARE(result.tally.media, 1);

        // Each row's search, then each of its files counted in its row; the history line
        // once its files are durable.
        const QStringList statuses = run.host.statuses;
        for (const QString& expected : {u"/ ﾌｧｲﾙ検索中"_s, u"(1/1) top.txt ｺﾋﾟｰ中"_s, u"/a/ ﾌｧｲﾙ検索中"_s,
                                        u"(1/1) x.txt ｺﾋﾟｰ中"_s, u"/a/b/ ﾌｧｲﾙ検索中"_s, u"(1/1) y.txt ｺﾋﾟｰ中"_s,
                                        u"ﾛｸﾞﾌｧｲﾙ記録中"_s})
            QVERIFY2(statuses.contains(expected), qPrintable(expected + u" in "_s + statuses.join(u" | "_s)));
        QVERIFY(statuses.indexOf(u"(1/1) top.txt ｺﾋﾟｰ中"_s) < statuses.indexOf(u"/a/ ﾌｧｲﾙ検索中"_s));
    }

    void statusLineCountsTheFilesOfARow()
    {
        RunFixture run;
        run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/d/one.txt"_s, "1");
        run.writeFile(u"src/d/two.txt"_s, "2");
        RunPlan plan = run.plan(false);
        plan.rows[0].checked = false; // "/" itself
        QStringList seen;
        run.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { seen << run.host.statuses.last(); };
        run.copy(plan);
        QCOMPARE(seen.size(), 2);
        QVERIFY(QRegularExpression(u"^\\(1/2\\) (one|two)\\.txt ｺﾋﾟｰ中$"_s).match(seen[0]).hasMatch());
        QVERIFY(QRegularExpression(u"^\\(2/2\\) (one|two)\\.txt ｺﾋﾟｰ中$"_s).match(seen[1]).hasMatch());
        QVERIFY(seen[0].mid(6) != seen[1].mid(6));
    }

    // What each way a copy can fail means: ask for the next medium, with its cause, or skip
    // the file and name it in the report.
    void whatAFailureMeans_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");  // of the exchange; empty: no exchange
        QTest::addColumn<int>("skipped");    // the reason the file is named under; -1: none
        QTest::newRow("there already") << "exists" << "ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: f.bin" << -1;
        QTest::newRow("full") << "full" << "ﾒﾃﾞｨｱがいっぱいです: f.bin (300 KB) が入りません" << -1;
        QTest::newRow("write-protected") << "readonly" << "ﾒﾃﾞｨｱが書き込み禁止です" << -1;
        QTest::newRow("taken out") << "unmounted" << "ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません" << -1;
        QTest::newRow("larger than an empty medium") << "toolarge" << "" << int(SkipReason::TooLarge);
        QTest::newRow("source unreadable") << "unreadable" << "" << int(SkipReason::FileUnreadable);
        QTest::newRow("another copy writing it") << "busy" << "別のｺﾋﾟｰがこのﾒﾃﾞｨｱに書き込み中です" << -1;
    }
    void whatAFailureMeans()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        QFETCH(int, skipped);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 256);
        if (fault == u"full"_s)
            run.writeFile(u"src/a.bin"_s, Content(200 * 1024, 1));
        const QByteArray file = run.writeFile(u"src/f.bin"_s, Content(fault == u"toolarge"_s ? 400 * 1024 : 300 * 1024, 2));
        if (fault == u"exists"_s)
            QFile(QFile::decodeName(medium.path()) + u"/f.bin"_s).open(QIODevice::WriteOnly);
        if (fault == u"full"_s) // the first file fills the medium
            run.host.answer(ExchangeAnswer::Abort);
        const RunPlan plan = run.plan();
        if (fault == u"readonly"_s)
            QVERIFY(medium.setReadOnly(true));
        if (fault == u"unmounted"_s)
            QVERIFY(medium.unmount());
        if (fault == u"unreadable"_s)
            QVERIFY(chmod(file.constData(), 0) == 0);
        std::unique_ptr<CopySession> other; // a copy of another instance, under way there
        if (fault == u"busy"_s)
            other = run.port.OpenSession(run.driveOf(medium));
        NoReadOverride asUser; // root would read it anyway
        QVERIFY(asUser.active());
        const RunResult result = run.copy(plan);

        if (cause.isEmpty()) {
            QCOMPARE(run.host.asked.size(), 0);
            QVERIFY(!result.aborted);
        } else {
            QCOMPARE(run.host.askedCauses(), QStringList{cause});
            QCOMPARE(run.host.askedTexts(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
            QVERIFY(result.aborted); // no step left: aborted
            QVERIFY(!QFile::exists(run.log())); // an aborted run leaves no history file
        }
        QList<int> reasons;
        for (const Skipped& s : result.skipped)
            reasons.append(int(s.reason));
        QCOMPARE(reasons, skipped < 0 ? QList<int>() : QList<int>{skipped});
    }

    // A source disk that fails is the source's fault: a file whose reads fail after its first
    // block (copied by the kernel, or read ahead), one that fails when it is read back, one
    // that cannot be opened. Each is named under the source's heading; no medium is asked
    // for, none is blamed, and every other file is copied whole.
    void aFailingSourceIsTheSourcesFault_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("verify");
        QTest::newRow("tmpfs, verified") << int(TestMedium::Tmpfs) << true;
        QTest::newRow("FAT, verified") << int(TestMedium::Floppy) << true;
        QTest::newRow("tmpfs, not verified") << int(TestMedium::Tmpfs) << false;
    }
    void aFailingSourceIsTheSourcesFault()
    {
        QFETCH(int, kind);
        QFETCH(bool, verify);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Kind(kind));
        if (!medium.mounted())
            QSKIP("the medium could not be mounted");
        const QMap<QString, QByteArray> disk{
            {u"a/one.bin"_s, Content(100 * 1024, 1)},
            {u"a/eio.bin"_s, Content(200 * 1024, 2)},
            {u"a/small-eio.txt"_s, Content(10 * 1024, 3)},
            {u"b/two.bin"_s, Content(150 * 1024, 4)},
            {u"b/denied.bin"_s, Content(1000, 5)},
            {u"b/late.bin"_s, Content(120 * 1024, 6)},
            {u"b/c/three.txt"_s, Content(5000, 7)},
        };
        for (auto file = disk.cbegin(); file != disk.cend(); ++file)
            run.writeFile(u"disk/"_s + file.key(), file.value());
        const FailingSource source(run.path(u"disk"_s), run.source());
        QVERIFY(source.mounted());
        RunPlan plan = run.plan();
        plan.verify = verify;
        const RunResult result = run.copy(plan);

        QCOMPARE(run.host.askedCauses(), QStringList());
        QVERIFY(!result.aborted);
        QStringList failing{u"a/eio.bin"_s, u"a/small-eio.txt"_s, u"b/denied.bin"_s};
        if (verify) // read whole once: only its read-back fails
            failing << u"b/late.bin"_s;
        QStringList named;
        for (const QString& file : std::as_const(failing))
            named << DisplayPath(run.source() + '/' + file.toUtf8());
        QStringList reported = ReportedUnder(run.told(result), kUnreadable);
        named.sort();
        reported.sort();
        QCOMPARE(reported, named);
        QCOMPARE(run.told(result).size(), 1); // the report alone, nothing of the medium
        QStringList copied = disk.keys();
        for (const QString& file : std::as_const(failing))
            copied.removeOne(file);
        QCOMPARE(medium.files(), copied);
        QByteArrayList history;
        for (const QString& file : std::as_const(copied)) {
            QCOMPARE(medium.read(file), disk.value(file));
            history << HistoryLineOf(run.source() + '/' + file.toUtf8());
        }
        QByteArrayList written = ReadHistoryLines(run.log());
        std::sort(history.begin(), history.end());
        std::sort(written.begin(), written.end());
        QCOMPARE(written, history);
    }

    // A row is done only when every file of it is on a medium: one whose folder or one of
    // whose files cannot be read stays checked, beside the rows that are done.
    void rowWithAFileOnNoMediumStaysChecked()
    {
        RunFixture run;
        run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a/1.txt"_s, "1");
        run.writeFile(u"src/b/2.txt"_s, "2");
        const QByteArray unreadable = run.writeFile(u"src/b/3.txt"_s, "3");
        run.writeFile(u"src/c/4.txt"_s, "4");
        RunPlan plan = run.plan();
        plan.rows[0].checked = false;
        const QByteArray folder = run.path(u"src/c"_s);
        QVERIFY(chmod(unreadable.constData(), 0) == 0);
        QVERIFY(chmod(folder.constData(), 0) == 0);
        const auto readable = qScopeGuard([&] { chmod(folder.constData(), 0755); });
        NoReadOverride asUser; // root would read them anyway
        QVERIFY(asUser.active());
        const RunResult result = run.copy(plan);
        QVERIFY(!result.aborted);
        QCOMPARE(result.skipped.size(), 2);
        const QList<RowState> unfinished{RowState::Copying, RowState::Unfinished};
        QCOMPARE(StoriesOf(run.host.rows), (RowStories{{1, kDone}, {2, unfinished}, {3, unfinished}}));
    }

    // After OK the copy run tries the same file again on the medium now in the drive, and
    // may replace a file of that name there; the differential copy never replaces one.
    void retryAfterOK_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::newRow("copy run") << false;
        QTest::newRow("differential copy") << true;
    }
    void retryAfterOK()
    {
        QFETCH(bool, differential);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "new a");
        run.writeFile(u"src/b.txt"_s, "new b");
        QVERIFY(medium.write(u"a.txt"_s, "old"));
        const QString empty = run.dir() + u"/logs/none.log"_s;
        QFile(empty).open(QIODevice::WriteOnly);
        // OK without another medium, then give up.
        run.host.answer(ExchangeAnswer::OK);
        run.host.answer(ExchangeAnswer::Abort);
        const RunResult result = differential ? run.diff(run.plan(false), {empty}) : run.copy(run.plan(false));
        if (differential) {
            QCOMPARE(run.host.askedTexts(), (QStringList{u"追加分 2枚目のﾒﾃﾞｨｱを挿入してください"_s,
                                                        u"追加分 3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
            QCOMPARE(medium.read(u"a.txt"_s), QByteArray("old"));
            QVERIFY(result.aborted);
            QVERIFY(run.host.captions.isEmpty()); // no estimate
        } else {
            QCOMPARE(run.host.askedTexts(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
            QCOMPARE(medium.read(u"a.txt"_s), QByteArray("new a"));
            QCOMPARE(medium.read(u"b.txt"_s), QByteArray("new b"));
            QVERIFY(!result.aborted);
            QCOMPARE(result.mediaNo, 2);
            QCOMPARE(run.host.captions.size(), 1);
        }
    }

    // The run tells the time by the port's wall clock: the start and end in its record, and
    // when the next exchange is due (the time the last medium took, from now).
    void timesComeFromThePortsClock()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "new a");
        QVERIFY(medium.write(u"a.txt"_s, "old")); // the first attempt asks for the next medium
        const QDateTime now(QDate(2026, 12, 20), QTime(10, 0, 5));
        run.port.now = now;
        run.host.answer(ExchangeAnswer::OK);
        const RunResult result = run.copy(run.plan(false));
        QVERIFY(!result.aborted);
        QCOMPARE(run.host.captions, QStringList{u"次のﾒﾃﾞｨｱ交換予定は 10:00 です"_s});
        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        const QByteArray utc = now.toUTC().toString(u"yyyy/MM/dd-hh:mm:ss"_s).toLatin1();
        QCOMPARE(runs.first().start, utc);
        QCOMPARE(runs.first().end, RecordEnd::Ended);
        QCOMPARE(runs.first().endTime, utc);
        QCOMPARE(QFileInfo(runs.first().file).fileName(), now.toUTC().toString(u"yyyy-MM-dd_hh-mm-ss"_s) + u"_copy.txt"_s);
    }

    // Files edited while the user is asked for the next medium land as they are after the
    // answer, though the run had read them before it asked. (Not read back: a copy that is
    // compared with its source would be copied again.)
    void filesEditedDuringTheExchangeLandAsEdited()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        QByteArrayList files;
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            files.append(run.writeFile(u"src/"_s + name, "old " + name.toUtf8()));
        // The first file the run takes is on the medium already: the run asks for another.
        QByteArray first;
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (first.isEmpty()) {
                first = src;
                QVERIFY(medium.write(QFile::decodeName(src.mid(src.lastIndexOf('/') + 1)), "there already"));
            }
        };
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            for (const QByteArray& path : std::as_const(files)) {
                if (path == first)
                    continue;
                QFile f(QFile::decodeName(path));
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("new " + path.right(5));
            }
        });
        RunPlan plan = run.plan();
        plan.verify = false;
        run.copy(plan);
        QCOMPARE(run.host.askedTexts(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QByteArrayList lines;
        for (const QByteArray& path : std::as_const(files)) {
            const QByteArray name = path.right(5);
            QCOMPARE(medium.read(QFile::decodeName(name)), (path == first ? "old " : "new ") + name);
            lines.append(HistoryLineOf(path));
        }
        QByteArrayList written = ReadHistoryLines(run.log());
        std::sort(written.begin(), written.end());
        std::sort(lines.begin(), lines.end());
        QCOMPARE(written, lines);
    }

    // The close box is no answer: the dialog asks again, for the next number.
    void closedDialogAsksForTheNextNumber()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        QFile(QFile::decodeName(medium.path()) + u"/a.txt"_s).open(QIODevice::WriteOnly);
        run.host.answer(ExchangeAnswer::Closed);
        run.host.answer(ExchangeAnswer::OK);
        const RunResult result = run.copy(run.plan());
        QCOMPARE(run.host.askedTexts(), (QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s, u"3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(result.mediaNo, 3);
        QCOMPARE(medium.read(u"a.txt"_s), QByteArray("a"));
        QCOMPARE(ReadHistoryLines(run.log()).size(), 1);
        QCOMPARE(result.tally.media, 1); // only the third received a file
    }

    // A tree of more than three floppies' room: the media counted from 1, each asked for by
    // its number, the caption's estimate at every OK, every file whole on exactly one medium,
    // its history line written only once the file is durable there.
    void treeAcrossMedia()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        QByteArrayList sources;
        int seed = 0;
        for (const char* folder : {"", "a/", "a/b/", "c/"})
            for (int size : {310000, 270000, 390000, 120000, 5000}) {
                sources << run.writeFile(u"src/"_s + QLatin1String(folder) + u"f%1.bin"_s.arg(seed), Content(size, seed));
                ++seed;
            }
        Shelf shelf;
        int linesAtExchange = 0;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            // What the history names is on the media taken out so far and the one in the drive.
            linesAtExchange = int(ReadHistoryLines(run.log()).size());
            int onMedia = int(medium.files().size());
            for (const auto& taken : std::as_const(shelf))
                onMedia += int(taken.size());
            QVERIFY(linesAtExchange <= onMedia);
            TakeMedium(medium, shelf);
        });
        QByteArrayList attempts;
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (attempts.isEmpty() || attempts.last() != src)
                attempts.append(src);
        };
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);

        QVERIFY2(shelf.size() >= 4, qPrintable(QString::number(shelf.size())));
        QCOMPARE(result.mediaNo, int(shelf.size()));
        QStringList texts;
        for (int n = 2; n <= shelf.size(); ++n)
            texts << u"%1枚目のﾒﾃﾞｨｱを挿入してください"_s.arg(n);
        QCOMPARE(run.host.askedTexts(), texts);
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(run.host.captions.size(), shelf.size() - 1);
        for (const QString& caption : std::as_const(run.host.captions))
            QVERIFY2(QRegularExpression(u"^次のﾒﾃﾞｨｱ交換予定は \\d\\d:\\d\\d です$"_s).match(caption).hasMatch(),
                     qPrintable(caption));
        int found = 0;
        for (const QByteArray& source : std::as_const(sources)) {
            const QString relative = QFile::decodeName(source.mid(run.source().size() + 1));
            QFile f(QFile::decodeName(source));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray data = f.readAll();
            int copies = 0;
            for (const auto& taken : std::as_const(shelf))
                if (taken.contains(relative)) {
                    ++copies;
                    QCOMPARE(taken.value(relative), data);
                }
            QCOMPARE(copies, 1);
            ++found;
        }
        int onMedia = 0; // nothing else anywhere
        for (const auto& taken : std::as_const(shelf))
            onMedia += int(taken.size());
        QCOMPARE(onMedia, found);
        QCOMPARE(attempts.size(), sources.size());
        QByteArrayList expected;
        for (const QByteArray& src : std::as_const(attempts))
            expected << HistoryLineOf(src);
        QCOMPARE(ReadHistoryLines(run.log()), expected);
        QCOMPARE(result.tally.files, found);
        QCOMPARE(result.tally.media, shelf.size());
    }

    // Abort between files: what was copied stays, nothing is recorded, the history file goes.
    void abortBetweenFiles()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a/1.txt"_s, "1");
        run.writeFile(u"src/b/2.txt"_s, "2");
        run.writeFile(u"src/b/3.txt"_s, "3");
        run.writeFile(u"src/c/4.txt"_s, "4");
        RunPlan plan = run.plan();
        plan.rows[0].checked = false;
        QByteArray underWay;
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.contains("/b/") && underWay.isEmpty()) {
                underWay = src;
                run.host.wanted = false; // taken at the next step
            }
        };
        const RunResult result = run.copy(plan);
        QVERIFY(result.aborted);
        QVERIFY(run.host.asked.isEmpty());
        QVERIFY(!QFile::exists(run.log()));
        // The first row, and the file under way; nothing after it.
        QCOMPARE(medium.files(), (QStringList{u"a/1.txt"_s, u"b/"_s + QFileInfo(QFile::decodeName(underWay)).fileName()}));
        // The row under way stays grayed.
        QCOMPARE(StoriesOf(run.host.rows), (RowStories{{1, kDone}, {2, {RowState::Copying}}}));
    }

    // A file that does not fit the medium in use asks for the next one; on that empty one
    // it fails again and is given up, named in the report; the run goes on, and no cut file
    // is left behind.
    void fileLargerThanAnEmptyMediumIsGivenUp()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 256);
        const QByteArray small = run.writeFile(u"src/small.txt"_s, "s");
        const QByteArray big = run.writeFile(u"src/z/big.bin"_s, Content(400 * 1024, 1));
        const QByteArray after = run.writeFile(u"src/zz/after.txt"_s, "after");
        Shelf shelf;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) { TakeMedium(medium, shelf); });
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);
        QCOMPARE(run.host.askedTexts(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(run.host.askedCauses(), QStringList{u"ﾒﾃﾞｨｱがいっぱいです: big.bin (400 KB) が入りません"_s});
        QCOMPARE(shelf.size(), 2);
        QCOMPARE(shelf[0].keys(), QStringList{u"small.txt"_s});
        QCOMPARE(shelf[1].keys(), QStringList{u"zz/after.txt"_s});
        QCOMPARE(ReadHistoryLines(run.log()), lines({small, after}));
        QCOMPARE(run.told(result), QStringList{kTooLarge + u'\n' + QFile::decodeName(big)});
        QVERIFY(!result.aborted);
        QCOMPARE(result.mediaNo, 2);
        // The row of the file given up stays checked: no medium holds that file.
        QCOMPARE(StoriesOf(run.host.rows),
                 (RowStories{{0, kDone}, {1, {RowState::Copying, RowState::Unfinished}}, {2, kDone}}));
    }

    // The medium fails in the middle of a row: taken out, or made read-only. The files not
    // yet durable on it are copied again, and every file lands whole, once, on the medium
    // the user keeps; the chosen drive follows a medium mounted elsewhere.
    void mediumFailsInTheMiddle_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("made read-only") << "readonly" << "ﾒﾃﾞｨｱが書き込み禁止です";
        QTest::newRow("unmounted, new medium mounted") << "unmount" << "ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません";
        QTest::newRow("unmounted, new medium elsewhere") << "elsewhere" << "ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません";
    }
    void mediumFailsInTheMiddle()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        for (int i = 0; i < 6; ++i)
            run.writeFile(u"src/d/f%1.txt"_s.arg(i), Content(1000, i));
        TestMedium other(run.dir() + u"/media/other"_s, 4096);
        const RunPlan plan = run.plan();
        Shelf shelf;
        int copies = 0;
        run.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            if (++copies != 3)
                return;
            if (fault == u"readonly"_s)
                QVERIFY(medium.setReadOnly(true));
            else
                QVERIFY(medium.unmount());
        };
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            if (fault == u"readonly"_s) {
                QVERIFY(medium.setReadOnly(false));
                TakeMedium(medium, shelf);
            } else if (fault == u"unmount"_s) {
                QVERIFY(medium.mount());
                run.system.remount(plan.drive.source, medium.path(), medium.device());
            } else {
                run.system.remount(plan.drive.source, other.path(), other.device());
            }
        });
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedCauses(), QStringList{cause});
        QCOMPARE(run.host.unexpected, 0);
        QVERIFY(!result.aborted);
        // Files 1 and 2 were not durable when the medium failed.
        QMap<QString, QByteArray> kept;
        for (const auto& taken : std::as_const(shelf))
            for (auto it = taken.begin(); it != taken.end(); ++it)
                if (!QFileInfo(it.key()).fileName().startsWith(u'.'))
                    kept.insert(it.key(), it.value()); // a read-only medium keeps its temporaries
        TestMedium& now = fault == u"elsewhere"_s ? other : medium;
        for (const QString& f : now.files()) {
            QVERIFY2(!kept.contains(f), qPrintable(f));
            kept.insert(f, now.read(f));
        }
        QCOMPARE(kept.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(kept.value(u"d/f%1.txt"_s.arg(i)), Content(1000, i));
        QCOMPARE(ReadHistoryLines(run.log()).size(), 6);
        QCOMPARE(result.tally.files, 6);
        // Nothing was written where the medium had been while it was away.
        if (fault == u"elsewhere"_s)
            QCOMPARE(QDir(QFile::decodeName(medium.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
        const RemovableDrive last = run.host.media.isEmpty() ? plan.drive : run.host.media.last();
        QCOMPARE(last.mountPoint, now.path());
    }

    // The medium in the chosen drive was changed before the run: the run starts on the one
    // there now, and the chosen drive follows it.
    void startsOnTheMediumNowInTheChosenDrive()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a/1.txt"_s, "1");
        const RunPlan plan = run.plan();
        // Another stick in the same slot, mounted under its own label.
        TestMedium other(run.dir() + u"/media/OTHER"_s, 4096);
        QVERIFY(medium.unmount());
        run.system.remount(plan.drive.source, other.path(), other.device());
        const RunResult result = run.copy(plan);
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(other.files(), QStringList{u"a/1.txt"_s});
        QCOMPARE(ReadHistoryLines(run.log()).size(), 1);
        QCOMPARE(run.host.media.size(), 1);
        QCOMPARE(run.host.media.first().mountPoint, other.path());
        QCOMPARE(result.mediaNo, 1);
    }

    // A file copied already and edited before its row is recorded: the line tells what the
    // medium holds, so a differential copy takes the new one.
    // A file edited after its copy, before it counts as copied: the line tells what the medium
    // holds, so a differential copy takes the new one. A copy that is read back is compared
    // with the file as it is then, so the new one is copied there and then.
    void historyLineTellsWhatWasCopied_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("copies read back") << true;
        QTest::newRow("copies not read back") << false;
    }
    void historyLineTellsWhatWasCopied()
    {
        QFETCH(bool, verify);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/1.txt"_s, "one");
        run.writeFile(u"src/2.txt"_s, "two");
        QByteArrayList attempts;
        QByteArray before;
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            attempts.append(src);
            if (attempts.size() == 1) {
                before = HistoryLineOf(src);
            } else if (attempts.size() == 2) {
                QFile f(QFile::decodeName(attempts[0]));
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
                f.write(" edited");
                f.close();
                struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
                utimensat(AT_FDCWD, attempts[0].constData(), later, 0);
            }
        };
        RunPlan plan = run.plan();
        plan.verify = verify;
        run.copy(plan);
        QVERIFY(HistoryLineOf(attempts[0]) != before);
        if (verify) {
            QCOMPARE(attempts.size(), 3); // the edited file once more
            QCOMPARE(ReadHistoryLines(run.log()), (QByteArrayList{HistoryLineOf(attempts[1]), HistoryLineOf(attempts[0])}));
            QCOMPARE(medium.read(u"1.txt"_s), QByteArray("one edited"));
        } else {
            QCOMPARE(attempts.size(), 2);
            QCOMPARE(ReadHistoryLines(run.log()), (QByteArrayList{before, HistoryLineOf(attempts[1])}));
            QCOMPARE(medium.read(u"1.txt"_s), QByteArray("one"));
        }
    }

    // On a slow medium a batch is committed once its flush would take more than about two
    // seconds at the speed its last flush had there, long before its 64 MiB or half a second
    // are up, so that the history and the record keep up with the files.
    void slowMediumCommitsBatchesOfItsSpeed()
    {
        constexpr int kMiB = 1 << 20;
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 16384);
        const RemovableDrive drive = run.driveOf(medium);
        const std::unique_ptr<CopySession> session = run.port.OpenSession(drive);
        const auto copies = [&](int from, int count) {
            std::vector<PendingCopy> made;
            for (int i = from; i < from + count; ++i) {
                const QByteArray name = "f" + QByteArray::number(i) + ".bin";
                const QByteArray source = run.writeFile(u"src/"_s + QString::fromLatin1(name), Content(kMiB, i));
                const MediumPath destination{drive.mountPoint, name, drive.fsDevice};
                CopyRequest request;
                request.sourceRoot = run.source();
                CopyResult result = session->CopyFile(source, destination, request);
                if (result.outcome != CopyOutcome::Copied)
                    qFatal("a copy failed");
                made.push_back({source, run.source(), destination, std::move(result), false, false, i});
            }
            return made;
        };
        CopyBatch batch;
        batch.open(*session);
        for (PendingCopy& copy : copies(0, 2))
            batch.add(std::move(copy));
        QVERIFY(!batch.due()); // no speed known: 2 MiB are far from any bound
        // Its flush takes a second or more: the medium writes at most 2 MiB a second.
        run.port.flushPauseMs = 1000;
        batch.startCommit();
        QCOMPARE(batch.takeInFlight().committed.size(), size_t(2));
        run.port.flushPauseMs = 0;
        QVERIFY(batch.flushRate() > 0);
        QVERIFY(batch.flushRate() <= 2 * kMiB);
        // Five more, made first and then added at once: more than two seconds of that.
        std::vector<PendingCopy> next = copies(2, 5);
        batch.open(*session);
        for (PendingCopy& copy : next)
            batch.add(std::move(copy));
        QVERIFY(batch.due());
        batch.startCommit();
        QCOMPARE(batch.takeInFlight().committed.size(), size_t(5));
        QCOMPARE(medium.files().size(), 7);
    }

    // Two names that differ only in case are one name on a FAT medium: OK without another
    // medium finds it there still; each lands on a medium of its own.
    void sameNameInAnotherCaseOnAFloppy()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        if (!medium.mounted())
            QSKIP("fusefat could not mount the floppy image");
        run.writeFile(u"src/Report.txt"_s, "upper");
        run.writeFile(u"src/report.txt"_s, "lower");
        Shelf shelf;
        run.host.answer(ExchangeAnswer::OK); // without another medium: still one name
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) { TakeMedium(medium, shelf); });
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);
        QCOMPARE(run.host.askedTexts(), (QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s, u"3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(shelf.size(), 2);
        QStringList contents;
        for (const auto& taken : std::as_const(shelf)) {
            QCOMPARE(taken.size(), 1);
            contents << QString::fromLatin1(taken.first());
        }
        contents.sort();
        QCOMPARE(contents, (QStringList{u"lower"_s, u"upper"_s}));
        QCOMPARE(ReadHistoryLines(run.log()).size(), 2);
        QCOMPARE(result.mediaNo, 3);
    }

    // The history lines wait for the flush that makes their files durable; the history file
    // gone by then is told, and the run goes on.
    void historyFileRemovedDuringTheRun()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a/1.txt"_s, "1");
        run.writeFile(u"src/b/2.txt"_s, "2");
        run.writeFile(u"src/c/3.txt"_s, "3");
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("2.txt"))
                QFile::remove(run.log());
        };
        const RunResult result = run.copy(run.plan());
        QCOMPARE(run.host.messages, QStringList{run.log() + u" が使えません"_s}); // one flush, at the end
        // The report names the files copied that the history does not hold.
        QCOMPARE(run.told(result).size(), 2);
        QCOMPARE(run.told(result).last().split(u'\n'),
                 (QStringList{u"次のﾌｧｲﾙはｺﾋﾟｰしましたが履歴ﾌｧｲﾙに記録できませんでした:"_s,
                              run.dir() + u"/src/a/1.txt"_s, run.dir() + u"/src/b/2.txt"_s,
                              run.dir() + u"/src/c/3.txt"_s}));
        QCOMPARE(medium.files(), (QStringList{u"a/1.txt"_s, u"b/2.txt"_s, u"c/3.txt"_s}));
        QVERIFY(!result.aborted);
        QCOMPARE(run.host.rows.size(), 8);
        for (int row = 0; row < 4; ++row)
            QVERIFY(run.host.rows.contains(std::pair{row, RowState::Done}));
    }

    // A file gone after the search is not taken for a full medium: it is named, the run
    // goes on.
    void sourceFileGoneAfterTheSearch()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray one = run.writeFile(u"src/1.txt"_s, "1");
        const QByteArray two = run.writeFile(u"src/2.txt"_s, "2");
        const QByteArray three = run.writeFile(u"src/3.txt"_s, "3");
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src == two)
                QFile::remove(QFile::decodeName(src));
        };
        const RunResult result = run.copy(run.plan());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(medium.files(), (QStringList{u"1.txt"_s, u"3.txt"_s}));
        QCOMPARE(ReadHistoryLines(run.log()), lines({one, three}));
        QCOMPARE(run.told(result), QStringList{kUnreadable + u'\n' + QFile::decodeName(two)});
        QCOMPARE(result.tally.files, 2);
    }

    void oddNamesCopiedAndRecorded()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray sjis("\x83\x65\x83\x58\x83\x67.txt"); // "テスト" in Shift-JIS
        const QByteArrayList names{"a,b.txt", " lead blank.txt", "-dash", "star*?.txt", "tab\there", sjis};
        for (const QByteArray& name : names.mid(0, names.size() - 1)) {
            QFile f(QFile::decodeName(run.source() + '/' + name));
            QVERIFY2(f.open(QIODevice::WriteOnly), name.constData());
            f.write(name);
        }
        // Created through the bytes, since the name is not valid UTF-8.
        const QByteArray raw = run.source() + '/' + sjis;
        FILE* file = fopen(raw.constData(), "w");
        QVERIFY(file);
        fputs("sjis", file);
        fclose(file);
        const RunResult result = run.copy(run.plan());
        for (const QByteArray& name : names) {
            struct stat st;
            QVERIFY2(stat((medium.path() + '/' + name).constData(), &st) == 0, name.constData());
        }
        const QByteArrayList recorded = ReadHistoryLines(run.log());
        QCOMPARE(recorded.size(), names.size());
        QVERIFY(recorded.contains(HistoryLineOf(raw)));
        QVERIFY(recorded.contains(HistoryLineOf(run.source() + "/a,b.txt")));
        QCOMPARE(run.told(result), QStringList());
        ::unlink(raw.constData()); // QDir cannot remove a name that is not UTF-8
    }

    // No checked row: nothing copied, and the history file stays as the run found it.
    void noCheckedRowCopiesNothing()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        RunPlan plan = run.plan();
        plan.rows[0].checked = false;
        const RunResult result = run.copy(plan);
        QVERIFY(!result.aborted);
        QVERIFY(QFile::exists(run.log()));
        QCOMPARE(QFileInfo(run.log()).size(), 0);
        QVERIFY(medium.files().isEmpty());
        QVERIFY(run.host.rows.isEmpty());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(result.tally.files, 0);
    }

    // Files larger than a third of a floppy, on floppies: none is cut at an exchange.
    void floppySpanning()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        if (!medium.mounted())
            QSKIP("fusefat could not mount the floppy image");
        for (int i = 0; i < 5; ++i)
            run.writeFile(u"src/d/f%1.bin"_s.arg(i), Content(600 * 1024, i));
        Shelf shelf;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) { TakeMedium(medium, shelf); });
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);
        QCOMPARE(run.host.unexpected, 0);
        int files = 0;
        for (const auto& taken : std::as_const(shelf))
            for (auto it = taken.begin(); it != taken.end(); ++it) {
                ++files;
                const int seed = it.key().mid(3, 1).toInt(); // d/fN.bin
                QCOMPARE(it.value(), Content(600 * 1024, seed)); // no cut file
            }
        QCOMPARE(files, 5);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 5);
        QCOMPARE(result.mediaNo, int(shelf.size()));
    }

    // A large file on a slow medium: the bar rises through the file, never back.
    void progressRisesThroughALargeFile()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 64 * 1024);
        run.writeFile(u"src/big.bin"_s, Content(16 << 20, 3));
        run.port.chunkPauseMs = 20; // 16 chunks take over 300 ms
        const RunResult result = run.copy(run.plan(false));
        QList<int> values;
        for (const ProgressView& view : std::as_const(run.host.progress))
            values << view.permyriad;
        QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(values.first(), 0);
        // Not only at the end: while the file is under way.
        QVERIFY(std::count_if(values.begin(), values.end(), [](int v) { return v > 0 && v < 10000; }) >= 2);
        QCOMPARE(medium.read(u"big.bin"_s), Content(16 << 20, 3));
        QCOMPARE(result.tally.files, 1);
    }

    // Large files go past the page cache, in chunks written a few at a time by threads that
    // serve one file after another; each file lands whole, its tail of under a block too.
    void largeFilesLandWhole_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("one of whole blocks") << QList<int>{40 << 20};
        QTest::newRow("one with a tail") << QList<int>{(40 << 20) + 1234};
        QTest::newRow("three in a row, with small ones between")
            << QList<int>{(33 << 20) + 4095, 100, (36 << 20) + 1, 5000, 34 << 20};
    }

    void largeFilesLandWhole()
    {
        QFETCH(QList<int>, sizes);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 192 * 1024);
        for (int i = 0; i < sizes.size(); ++i)
            run.writeFile(u"src/f%1.bin"_s.arg(i), Content(sizes[i], i + 1));
        const RunResult result = run.copy(run.plan(false));
        QCOMPARE(result.tally.files, sizes.size());
        QVERIFY(run.host.asked.isEmpty());
        for (int i = 0; i < sizes.size(); ++i)
            QVERIFY2(medium.read(u"f%1.bin"_s.arg(i)) == Content(sizes[i], i + 1), qPrintable(QString::number(i)));
    }

    // What the run tells of itself at the end: the files and bytes that landed, and on how
    // many media; a file that did not land is not counted.
    void tallyCountsWhatLanded()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 256);
        run.writeFile(u"src/a.bin"_s, QByteArray(150 * 1024, 'a'));
        run.writeFile(u"src/d/b.bin"_s, QByteArray(150 * 1024, 'b'));
        const QByteArray gone = run.writeFile(u"src/d/gone.txt"_s, "gone");
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src == gone)
                QFile::remove(QFile::decodeName(src));
        };
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) { medium.clear(); });
        const RunPlan plan = run.plan();
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.asked.size(), 1);
        QCOMPARE(result.tally.files, 2);
        QCOMPARE(result.tally.bytes, 300 * 1024);
        QCOMPARE(result.tally.media, 2);
        QCOMPARE(result.tally.startTick, plan.startTick);
        QCOMPARE(result.skipped.size(), 1);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, CopyEngineTest)
#include "tst_copyengine.moc"
