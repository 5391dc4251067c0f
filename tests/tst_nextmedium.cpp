// After OK in the exchange dialog the run waits for the next medium to be mounted, through
// the engine's host: a medium that never came is not counted and is asked for again, the
// next stick may go into another port, and one that the desktop did not mount is mounted
// through UDisks2 (a stand-in on a private bus).
#include "engine/CopyRun.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "tests/harness/UDisksStandIn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
const QString kAsk = u"%1枚目のﾒﾃﾞｨｱを挿入してください"_s;
const QString kWaiting = u"ﾒﾃﾞｨｱを待っています"_s;
const QString kNoMedium = u"ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません"_s;

// Source files of 300 KiB each, "f0.bin" and on.
QStringList writeSource(RunFixture& run, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(u"f%1.bin"_s.arg(i));
        run.writeFile(u"src/"_s + names.last(), Content(300 * 1024, i));
    }
    return names;
}

// Every file of Source is on exactly one medium of Shelf, with its content.
void everyFileOnExactlyOneMedium(const RunFixture& run, const QStringList& source, const Shelf& shelf)
{
    QStringList landed;
    for (const auto& medium : shelf) {
        for (auto f = medium.cbegin(); f != medium.cend(); ++f) {
            landed.append(f.key());
            QFile original(run.dir() + u"/src/"_s + f.key());
            QVERIFY(original.open(QIODevice::ReadOnly));
            QVERIFY2(original.readAll() == f.value(), qPrintable(f.key()));
        }
    }
    landed.sort();
    QCOMPARE(landed, source);
}

// How often the run came to tell that it waits for a medium.
int waitsTold(const ScriptedRunHost& host)
{
    return int(host.statuses.count(kWaiting));
}
}

class NextMediumTest : public QObject {
    Q_OBJECT
    OnPrivateBus<UDisksStandIn> m_udisks;
    QString m_noBus; // why there is no private bus, if there is none

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        m_noBus = m_udisks.open();
    }

    void cleanup()
    {
        if (m_noBus.isEmpty())
            m_udisks->stop();
    }

    // The next medium may be mounted a while after OK: the run waits, telling so, and goes
    // on with it; one that never comes is asked for again.
    void waitsForTheMediumToBeMounted_data()
    {
        QTest::addColumn<int>("mountedAfter"); // waits; -1: never
        QTest::newRow("mounted after a while") << 3;
        QTest::newRow("never mounted") << -1;
    }
    void waitsForTheMediumToBeMounted()
    {
        QFETCH(int, mountedAfter);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        QFile(QFile::decodeName(medium.path()) + u"/a.txt"_s).open(QIODevice::WriteOnly);
        RunPlan plan = run.plan();
        plan.mediaWaitMs = 1000;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            QVERIFY(medium.unmount());
            run.system.removeMount(run.driveOf(medium).source);
        });
        const QByteArray source = run.driveOf(medium).source;
        QString statusWhileWaiting;
        run.host.onWait = [&](int ms) {
            QVERIFY(ms > 0 && ms <= 200);
            statusWhileWaiting = run.host.statuses.last();
            if (run.host.waits == mountedAfter) {
                QVERIFY(medium.mount());
                medium.clear();
                run.system.addMount(medium.path(), source, "vfat", medium.device());
            }
            QThread::msleep(ms);
        };
        if (mountedAfter < 0)
            run.host.answer(ExchangeAnswer::Abort);
        const RunResult result = run.copy(plan);
        QCOMPARE(statusWhileWaiting, u"ﾒﾃﾞｨｱを待っています"_s);
        if (mountedAfter > 0) {
            QCOMPARE(run.host.waits, mountedAfter);
            QVERIFY(!result.aborted);
            QCOMPARE(medium.read(u"a.txt"_s), QByteArray("a"));
            QCOMPARE(run.host.statuses.at(run.host.statuses.lastIndexOf(u"ﾒﾃﾞｨｱを待っています"_s) + 1),
                     u"(1/1) a.txt ｺﾋﾟｰ中"_s); // the line before the wait, back
        } else {
            QVERIFY(run.host.waits >= 4); // a second's worth of looks
            QCOMPARE(run.host.askedCauses().last(), u"ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません"_s);
            QVERIFY(result.aborted);
        }
    }


    // OK with the drive still empty: the run waits, saying so, then asks for the same
    // medium again; the medium that then comes is the second one.
    void noMediumCameAsksForTheSameNumber()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"M"_s, 512);
        const QStringList source = writeSource(run, 2);
        RunPlan plan = run.plan();
        plan.mediaWaitMs = 600;
        const QByteArray device = plan.drive.source;
        Shelf shelf;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            TakeMedium(medium, shelf);
            QVERIFY(medium.unmount());
            run.system.removeMount(device);
        });
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            QVERIFY(medium.mount());
            run.system.addMount(medium.path(), device, "vfat", medium.device());
        });
        run.host.onWait = [](int ms) { QThread::msleep(ms); };
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedTexts(), (QStringList{kAsk.arg(2), kAsk.arg(2)}));
        QCOMPARE(run.host.askedCauses().last(), kNoMedium);
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(waitsTold(run.host), 1);
        QCOMPARE(result.mediaNo, 2);
        TakeMedium(medium, shelf);
        QCOMPARE(shelf.size(), 2);
        everyFileOnExactlyOneMedium(run, source, shelf);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 2);
        QCOMPARE(result.tally.media, 2);
    }

    // The user gives up while the run waits: the wait and the run end there, with no
    // dialog after it.
    void abortWhileWaiting()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"M"_s, 512);
        writeSource(run, 2);
        const RunPlan plan = run.plan(); // the wait as long as the window's
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            QVERIFY(medium.unmount());
            run.system.removeMount(plan.drive.source);
        });
        run.host.onWait = [&](int ms) {
            QThread::msleep(ms);
            if (run.host.waits == 2)
                run.host.wanted = false;
        };
        const RunResult result = run.copy(plan);
        QVERIFY(result.aborted);
        QCOMPARE(run.host.asked.size(), 1);
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(run.host.waits, 2); // no look after the abort
        QVERIFY(!QFile::exists(run.log()));
    }

    // The user presses OK, then plugs the next stick in; the desktop mounts it three seconds
    // later. One medium per number, every file on exactly one of them.
    void nextMediumMountedThreeSecondsAfterOk()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run(QDBusConnection(u"no bus"_s), RunFixture::Drives::RealSystem);
        TestMedium& medium = run.addLoopMedium(u"STICK"_s, 1024);
        const QStringList source = writeSource(run, 7);
        const RunPlan plan = run.plan();
        Shelf shelf;
        QElapsedTimer sinceOk;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            TakeMedium(medium, shelf);
            QVERIFY(medium.unmountKeepingDevice());
            sinceOk.start();
        });
        run.host.onWait = [&](int ms) {
            QThread::msleep(ms);
            if (sinceOk.isValid() && sinceOk.elapsed() >= 3000) {
                QVERIFY(medium.mount());
                sinceOk.invalidate();
            }
        };
        const RunResult result = run.copy(plan);
        TakeMedium(medium, shelf);
        QCOMPARE(run.host.askedTexts(), (QStringList{kAsk.arg(2), kAsk.arg(3)}));
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(waitsTold(run.host), 2);
        QCOMPARE(result.mediaNo, 3);
        QCOMPARE(shelf.size(), 3);
        everyFileOnExactlyOneMedium(run, source, shelf);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 7);
    }

    // The chosen drive stays empty, and one other drive got a medium since the dialog
    // showed: the run goes on there, and the chosen drive follows it.
    void nextMediumInAnotherDrive()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run(QDBusConnection(u"no bus"_s), RunFixture::Drives::RealSystem);
        TestMedium& first = run.addLoopMedium(u"FIRST"_s, 1024);
        TestMedium& next = run.addLoopMedium(u"NEXT"_s, 1024);
        QVERIFY(next.unmount());
        const QStringList source = writeSource(run, 4);
        RunPlan plan = run.plan();
        QCOMPARE(plan.drive.mountPoint, first.path());
        plan.mediaWaitMs = 3000;
        Shelf shelf;
        QElapsedTimer sinceOk;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            TakeMedium(first, shelf);
            QVERIFY(first.unmountKeepingDevice()); // the first drive stays, empty
            sinceOk.start();
        });
        run.host.onWait = [&](int ms) {
            QThread::msleep(ms);
            if (sinceOk.isValid() && sinceOk.elapsed() >= 300) {
                QVERIFY(next.mount() && next.markRemovable());
                sinceOk.invalidate();
            }
        };
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedTexts(), QStringList{kAsk.arg(2)});
        QCOMPARE(run.host.unexpected, 0);
        QVERIFY(!result.aborted);
        TakeMedium(next, shelf);
        everyFileOnExactlyOneMedium(run, source, shelf);
        QVERIFY(!run.host.media.isEmpty());
        QCOMPARE(run.host.media.last().mountPoint, next.path());
        QCOMPARE(ReadHistoryLines(run.log()).size(), 4);
        QCOMPARE(result.mediaNo, 2);
    }

    // Two other drives got a medium: which one is meant is not known, so the dialog asks
    // again, with the same number, and nothing is written to either.
    void twoNewMediaAskAgain()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run(QDBusConnection(u"no bus"_s), RunFixture::Drives::RealSystem);
        TestMedium& first = run.addLoopMedium(u"FIRST"_s, 1024);
        TestMedium& b = run.addLoopMedium(u"B"_s, 1024);
        TestMedium& c = run.addLoopMedium(u"C"_s, 1024);
        QVERIFY(b.unmount() && c.unmount());
        writeSource(run, 4);
        RunPlan plan = run.plan();
        QCOMPARE(plan.drive.mountPoint, first.path());
        plan.mediaWaitMs = 1000;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            QVERIFY(first.unmountKeepingDevice());
            QVERIFY(b.mount() && b.markRemovable());
            QVERIFY(c.mount() && c.markRemovable());
        });
        run.host.answer(ExchangeAnswer::Abort);
        run.host.onWait = [](int ms) { QThread::msleep(ms); };
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedTexts(), (QStringList{kAsk.arg(2), kAsk.arg(2)}));
        QCOMPARE(run.host.askedCauses().last(), kNoMedium);
        QCOMPARE(b.files(), QStringList());
        QCOMPARE(c.files(), QStringList());
        QVERIFY(run.host.media.isEmpty()); // the chosen drive followed neither
        QCOMPARE(result.mediaNo, 2);
        QVERIFY(result.aborted);
    }

    // The next medium in the chosen drive is not mounted by the desktop: after OK it is
    // mounted through UDisks2, and the run goes on there.
    void nextMediumMountedAfterOk()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        if (!m_noBus.isEmpty())
            QSKIP(qPrintable(m_noBus));
        RunFixture run(m_udisks.bus(), RunFixture::Drives::RealSystem);
        TestMedium& medium = run.addLoopMedium(u"STICK"_s, 1024);
        const QString loop = QString::fromLatin1(medium.loopDevice());
        QVERIFY(m_udisks->start({loop + u"=stick"_s}, {}, {loop + u"=ext2,STICK,"_s + QFile::decodeName(medium.path())}));
        run.port.remount = TestPort::LeftMounted; // the stand-in serves the mount after OK, not a proof's remount
        for (int i = 0; i < 4; ++i)
            run.writeFile(u"src/f%1.bin"_s.arg(i), QByteArray(300 * 1024, char('a' + i)));
        RunPlan plan = run.plan();
        plan.mediaWaitMs = 2000;
        QStringList first;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            first = medium.files();
            medium.clear();
            QVERIFY(medium.unmountKeepingDevice());
        });
        run.host.onWait = [](int ms) { QThread::msleep(ms); };
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedTexts(), QStringList{kAsk.arg(2)});
        QCOMPARE(run.host.unexpected, 0);
        QCOMPARE(m_udisks->calls(), QStringList{u"Mount "_s + loop.mid(5)});
        QStringList all = first + medium.files();
        all.sort();
        QCOMPARE(all, (QStringList{u"f0.bin"_s, u"f1.bin"_s, u"f2.bin"_s, u"f3.bin"_s}));
        QVERIFY(!first.isEmpty() && !medium.files().isEmpty());
        QCOMPARE(ReadHistoryLines(run.log()).size(), 4);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, NextMediumTest)
#include "tst_nextmedium.moc"
