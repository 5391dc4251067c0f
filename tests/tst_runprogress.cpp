// The progress of a whole run, and why the exchange asks for the next medium: the texts,
// and what a run on real media shows through the engine's host; the Abort item during the
// scan of the rows for the bar. (The window's bar and
// dialog showing them are tst_copyrun's.)
#include "engine/CopyOutcomes.h"
#include "support/RunProgress.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <limits>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// Which of some folders have been opened or read since they were watched.
class FolderWatch {
public:
    // The descriptor must not block: touched() reads until the queue is empty, and a blocking read
    // would hang the test there.
    FolderWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderWatch() { close(m_fd); }
    bool watch(const QByteArray& folder)
    {
        // The kernel answers with a number for the watch, and later events carry only that number,
        // so m_folders maps it back to the path. A watch on a folder also reports the opening and
        // reading of the files directly in it.
        const int wd = inotify_add_watch(m_fd, folder.constData(), IN_OPEN | IN_ACCESS | IN_ONLYDIR);
        m_folders.insert(wd, folder);
        return wd >= 0;
    }
    bool touched(const QByteArray& folder)
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                m_touched.insert(m_folders.value(event->wd));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        // What was seen stays in m_touched, so asking about one folder does not lose the events of
        // another that the same call drained.
        return m_touched.contains(folder);
    }

private:
    int m_fd;
    QHash<int, QByteArray> m_folders;
    QSet<QByteArray> m_touched;
};

// Whether this process holds Folder open.
bool HoldsOpen(const QByteArray& folder)
{
    // The kernel shows each open descriptor as a link to its file, by resolved absolute path. The
    // comparison is by text, so Folder must be given in that form, without a trailing slash.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == QFile::decodeName(folder))
            return true;
    return false;
}
}

// The first slots check texts made from plain numbers; the later ones run the engine through
// RunFixture on mounted media and skip themselves where mounting is not possible. A slot runs once
// for each row of its _data slot.
class RunProgressTest : public QObject {
    Q_OBJECT

private slots:
    void barText_data()
    {
        // Sizes are in bytes, ms is the time since start(), and permyriad is the share done in
        // ten-thousandths, cut off and not rounded.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("permyriad");
        QTest::newRow("nothing yet") << (qint64(3) << 30) << qint64(0) << qint64(0) << 5000 << "0 ﾊﾞｲﾄ / 3.0 GB" << 0;
        QTest::newRow("before a second: no speed yet") << qint64(2000) << qint64(1000) << qint64(0) << 999 << "1.0 KB / 2.0 KB" << 5000;
        // 1200 MB in 60 s is 20 MB/s; the 2200 MB left take 110 s, rounded up to 2 minutes. The
        // share is 1200 / 3400 = 0.35294, cut to 3529.
        QTest::newRow("speed and time left")
            << qint64(3400) * 1024 * 1024 << qint64(1200) * 1024 * 1024 << qint64(0) << 60000
            << "1.2 GB / 3.3 GB  20.0 MB/s  残り 2分" << 3529;
        QTest::newRow("the file under way counts")
            << qint64(4 << 20) << qint64(1 << 20) << qint64(1 << 20) << 2000 << "2.0 MB / 4.0 MB  1.0 MB/s  残り 2秒" << 5000;
        QTest::newRow("hours") << qint64(100) << qint64(1) << qint64(0) << 60000 << "1 ﾊﾞｲﾄ / 100 ﾊﾞｲﾄ  0 ﾊﾞｲﾄ/s" << 100;
        // Beyond what 64 bits hold in between: the share, the speed and the time left.
        QTest::newRow("1 PB, all written") << (qint64(1) << 50) << (qint64(1) << 50) << qint64(0) << 1000
                                           << "1.0 PB / 1.0 PB  1.0 PB/s  残り 0秒" << 10000;
        // 2^61 times 10000 for the share, or times 1000 for the milliseconds, does not fit into 64
        // bits, yet the results are small: one half, and one second.
        QTest::newRow("4 EB, half written") << (qint64(1) << 62) << (qint64(1) << 61) << qint64(0) << 1000
                                            << "2.0 EB / 4.0 EB  2.0 EB/s  残り 1秒" << 5000;
        // At one byte a second the rest would take about 9.2e18 s, too many milliseconds for 64
        // bits. The time left stops at 2^63-1 ms, which gives the same text as the longest row of
        // timeLeft_data().
        QTest::newRow("the largest run at a byte a second")
            << std::numeric_limits<qint64>::max() << qint64(1) << qint64(0) << 1000
            << "1 ﾊﾞｲﾄ / 8.0 EB  1 ﾊﾞｲﾄ/s  残り 2562047788015時間13分" << 0;
    }
    void barText()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, written);
        QFETCH(qint64, current);
        QFETCH(int, ms);
        QFETCH(QString, text);
        QFETCH(int, permyriad);
        RunProgress progress;
        progress.start(total, 4294967000u); // the tick count wraps meanwhile
        progress.fileWritten(written);
        progress.setCurrent(current);
        // The sum is unsigned and passes 2^32 after 296 ms, so each row wraps: 999 ms gives the
        // tick 703. The unsigned difference from the start tick still yields the true elapsed
        // time.
        QCOMPARE(progress.text(4294967000u + ms), text);
        QCOMPARE(progress.permyriad(), permyriad);
    }

    void timeInTheDialogIsNotCopying()
    {
        RunProgress progress;
        progress.start(10 << 20, 0);
        progress.fileWritten(1 << 20);
        progress.pause(1000);
        progress.resume(61000); // a minute at the exchange dialog
        // 1 s before the pause and 1 s after it count: 1 MB in 2 s is 512 KB/s, and the 9 MB left
        // take 18 s. With the minute included, 62 s would count.
        QCOMPARE(progress.text(62000), QStringLiteral("1.0 MB / 10.0 MB  512 KB/s  残り 18秒"));
        // Taking a file back lowers what is done, here from 1 MB to 0; giving one up lowers the
        // total instead, from 10 MB to 8 MB.
        progress.fileTakenBack(1 << 20);
        progress.fileGivenUp(2 << 20);
        QCOMPARE(progress.done(), 0);
        QCOMPARE(progress.total(), 8 << 20);
    }

    void timeLeft_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Times are rounded up to the unit shown, so a run with 1 ms to go does not read 0
        // seconds, and 61 s read 2 minutes.
        QTest::newRow("under a second") << qint64(1) << "残り 1秒";
        QTest::newRow("seconds") << qint64(45000) << "残り 45秒";
        QTest::newRow("a minute and a bit") << qint64(61000) << "残り 2分";
        QTest::newRow("hours") << qint64(3600 * 1000 + 4 * 60000) << "残り 1時間04分";
        QTest::newRow("the longest") << std::numeric_limits<qint64>::max() << "残り 2562047788015時間13分";
        QTest::newRow("less than nothing") << std::numeric_limits<qint64>::min() << "残り 0秒";
    }
    void timeLeft()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TimeLeftText(ms), text);
    }

    void mediaText_data()
    {
        QTest::addColumn<int>("medium");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("text");
        QTest::newRow("room unknown") << 1 << qint64(5000) << qint64(0) << "1枚目のﾒﾃﾞｨｱ";
        // The estimate is the quotient plus one: two full media of data give 2 + 1 = 3.
        QTest::newRow("as the summary counts") << 1 << qint64(2 * 1457664) << qint64(1457664) << "1枚目のﾒﾃﾞｨｱ (全 3 枚の見込み)";
        // The quotient gives 0 + 1 = 1, but the fourth medium is in use, so the larger number is
        // shown.
        QTest::newRow("never fewer than in use") << 4 << qint64(100) << qint64(1457664) << "4枚目のﾒﾃﾞｨｱ (全 4 枚の見込み)";
    }
    void mediaText()
    {
        QFETCH(int, medium);
        QFETCH(qint64, total);
        QFETCH(qint64, room);
        QFETCH(QString, text);
        QCOMPARE(MediaText(medium, total, room), text);
    }

    void exchangeCause_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("full") << int(CopyOutcome::WriteFailed) << "ﾒﾃﾞｨｱがいっぱいです: 写真.jpg (1.5 MB) が入りません";
        QTest::newRow("full, not even made") << int(CopyOutcome::CreateFailed) << "ﾒﾃﾞｨｱがいっぱいです: 写真.jpg (1.5 MB) が入りません";
        QTest::newRow("no medium") << int(CopyOutcome::NoMedium) << "ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません";
        QTest::newRow("write-protected") << int(CopyOutcome::ReadOnly) << "ﾒﾃﾞｨｱが書き込み禁止です";
        QTest::newRow("there already") << int(CopyOutcome::Exists) << "ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: 写真.jpg";
        QTest::newRow("the medium failed") << int(CopyOutcome::MediumFailed) << "ﾒﾃﾞｨｱに書き込めませんでした";
    }
    void exchangeCause()
    {
        QFETCH(int, outcome);
        QFETCH(QString, text);
        QCOMPARE(ExchangeCause(CopyOutcome(outcome), QByteArray("写真.jpg"), 1536 * 1024), text);
    }

    // A run on real media.

    // At each exchange the bar is the share of the run's bytes on the media so far; its text
    // counts the run's bytes, its tooltip the media.
    void barSpansTheRunAtEachExchange()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        RunFixture run;
        TestMedium& medium = run.addMedium(QStringLiteral("m"), 1440);
        qint64 total = 0;
        int seed = 0;
        for (const char* folder : {"", "a/", "b/"})
            for (int size : {400000, 300000, 500000}) {
                // seed numbers the files and varies their content; after the loops it is the count
                // of files, 9. The sizes add up to 3,600,000 bytes, shown as 3.4 MB.
                run.writeFile(QStringLiteral("src/") + QLatin1String(folder) + QStringLiteral("f%1.bin").arg(seed),
                              Content(size, seed));
                ++seed;
                total += size;
            }
        RunPlan plan = run.plan();
        plan.bytesPerMedium = run.port.DiskCapacity(medium.path()).value_or(0); // as the window's room
        QList<ProgressView> shown;
        QList<int> shares;
        Shelf shelf;
        qint64 onMedia = 0; // on the media of the run so far
        // Called while the filled medium is still in place. Its files are read back and added to
        // onMedia, so the expected share comes from what is really on the media and not from the
        // engine's own count.
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            for (const QString& f : medium.files())
                onMedia += medium.read(f).size();
            shown << run.host.progress.last();
            shares << int(onMedia * 10000 / total);
            TakeMedium(medium, shelf);
        });
        const RunResult result = run.copy(plan);
        QVERIFY2(shelf.size() >= 2, qPrintable(QString::number(shelf.size())));
        QCOMPARE(shown.size(), shelf.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            QCOMPARE(shown[i].permyriad, shares[i]);
        QVERIFY(shares.first() > 0 && shares.last() < 10000);
        QVERIFY2(shown.first().text.endsWith(QStringLiteral(" / 3.4 MB")), qPrintable(shown.first().text));
        QCOMPARE(shown.first().toolTip, QStringLiteral("2枚目のﾒﾃﾞｨｱ (全 3 枚の見込み)"));
        QCOMPARE(result.tally.files, seed);
    }

    // A run without current sizes scans the checked rows for its bar; the Abort item ends
    // that scan: within a large folder, or before the next one. The run ends aborted.
    void abortEndsTheScanOfCheckedRows_data()
    {
        QTest::addColumn<int>("files");
        // The folder must be large enough that the scan takes steps while it is still open; 3
        // entries are through before a step sees them.
        QTest::newRow("within a large folder") << 20000;
        QTest::newRow("between folders") << 3;
    }
    void abortEndsTheScanOfCheckedRows()
    {
        QFETCH(int, files);
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        RunFixture run;
        TestMedium& medium = run.addMedium(QStringLiteral("m"), 1440);
        for (int i = 0; i < files; ++i)
            run.writeFile(QStringLiteral("src/a/f%1.txt").arg(i), QByteArray());
        for (const char* folder : {"b", "c"})
            run.writeFile(QStringLiteral("src/%1/x.txt").arg(QLatin1String(folder)), "x");
        const QByteArray a = run.path(QStringLiteral("src/a")), b = run.path(QStringLiteral("src/b")),
                         c = run.path(QStringLiteral("src/c"));
        const RunPlan plan = run.plan(); // no sizes: the run measures the rows itself
        // The watch starts after the files are written, because creating them in a watched folder
        // would already count as touching it.
        FolderWatch watch;
        for (const QByteArray& folder : {a, b, c})
            QVERIFY(watch.watch(folder));
        // The user aborts once the scan has reached the first folder.
        bool abortedWithinA = false;
        run.host.onStep = [&] {
            // wanted is tested first, so after the abort neither touched() nor HoldsOpen() is
            // asked again. Whether the folder is open must be noted at this very moment, before
            // the scan closes it.
            if (run.host.wanted && watch.touched(a)) {
                run.host.wanted = false;
                abortedWithinA = HoldsOpen(a);
            }
        };
        const RunResult result = run.copy(plan);
        QVERIFY(result.aborted);
        QVERIFY(!run.host.wanted);
        QVERIFY(!watch.touched(b));
        QVERIFY(!watch.touched(c));
        // 10000 lies between the two rows, 3 and 20000: the large folder is left half read, the
        // small one was already closed when the abort came.
        QCOMPARE(abortedWithinA, files > 10000);
        QCOMPARE(medium.files(), QStringList());
        QVERIFY(!QFile::exists(run.log())); // an aborted run leaves no history file
        QVERIFY(run.host.asked.isEmpty());
    }

    // Why the next medium is asked for, when the medium fails the run in its second row.
    void exchangeTellsWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("full") << "full" << "ﾒﾃﾞｨｱがいっぱいです: b.bin (200 KB) が入りません";
        QTest::newRow("unmounted") << "unmount" << "ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません";
        QTest::newRow("write-protected") << "readonly" << "ﾒﾃﾞｨｱが書き込み禁止です";
        QTest::newRow("there already") << "exists" << "ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: b.bin";
    }
    void exchangeTellsWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        RunFixture run;
        TestMedium& medium = run.addMedium(QStringLiteral("m"), 256);
        // For the full medium the first file takes 100 KB, so that the second, of 200 KB, no
        // longer fits. In the other cases 10 bytes leave room, and only the fault can stop the
        // run.
        run.writeFile(QStringLiteral("src/a.bin"), Content(fault == QLatin1String("full") ? 100 * 1024 : 10, 1));
        run.writeFile(QStringLiteral("src/b/b.bin"), Content(200 * 1024, 2));
        if (fault == QLatin1String("exists")) {
            QDir().mkpath(QFile::decodeName(medium.path()) + QStringLiteral("/b"));
            QFile there(QFile::decodeName(medium.path()) + QStringLiteral("/b/b.bin"));
            QVERIFY(there.open(QIODevice::WriteOnly));
        }
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            // The fault comes between the two rows: a.bin is copied to a good medium, and b.bin
            // meets the changed one.
            if (!src.endsWith("b.bin"))
                return;
            if (fault == QLatin1String("unmount"))
                QVERIFY(medium.unmount());
            else if (fault == QLatin1String("readonly"))
                QVERIFY(medium.setReadOnly(true));
        };
        QString statusWhileAsked; // the status line while the user is asked
        // The status is taken inside the answer, since the end of the run may add lines after it.
        run.host.answer(ExchangeAnswer::Abort, [&](const ExchangeRequest&) { statusWhileAsked = run.host.statuses.last(); });
        const RunResult result = run.copy(run.plan(false));
        QCOMPARE(run.host.askedTexts(), QStringList{QStringLiteral("2枚目のﾒﾃﾞｨｱを挿入してください")});
        QCOMPARE(run.host.askedCauses(), QStringList{cause});
        QCOMPARE(statusWhileAsked, QStringLiteral("2枚目のﾒﾃﾞｨｱを待っています"));
        QCOMPARE(run.host.asked.first().mediumNo, 2);
        QVERIFY(result.aborted);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, RunProgressTest)
#include "tst_runprogress.moc"
