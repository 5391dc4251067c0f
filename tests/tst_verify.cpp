// Read-back verification through the engine, on a stick that lies about its capacity: what the
// history names is on a medium byte for byte, and every file reaches a good medium.
#include "engine/CopyRun.h"
#include "engine/MediaRecordReader.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QDir>
#include <algorithm>
#include <QFile>

using namespace Qt::StringLiterals;


class VerifyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // A stick that claims more than it keeps: with verification every file that reads back
    // wrong goes to the next medium, and no history line names a file the medium gives back
    // wrong; without it the run ends as if all were well.
    void aCounterfeitStickIsFoundOut_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("largeMiB"); // a large file, read back in parts at once
        // Of 40 KiB: read ahead and written from memory, read back many at once. None: some of
        // 1 MiB and 100 KiB.
        QTest::addColumn<int>("smallFiles");
        QTest::newRow("copies read back") << true << 0 << 0;
        QTest::newRow("copies not read back") << false << 0 << 0;
        QTest::newRow("a large copy read back in parts") << true << 40 << 0;
        QTest::newRow("small copies read back") << true << 0 << 300;
    }
    void aCounterfeitStickIsFoundOut()
    {
        QFETCH(bool, verify);
        QFETCH(int, largeMiB);
        QFETCH(int, smallFiles);
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run;
        // A large file alone: what its first part holds is kept, what lies past it is not.
        const qint64 claimedKiB = largeMiB ? 65536 : 16384;
        auto made = TestMedium::Counterfeit(run.dir() + u"/media/stick"_s, claimedKiB, largeMiB ? 24576 : 6144);
        QVERIFY(made && made->mounted());
        TestMedium& stick = run.addMedium(std::move(made));
        TestMedium good(run.dir() + u"/media/good"_s, 2 * claimedKiB);
        QByteArrayList sources; // of several pieces read back at once, of one, of many parts
        if (largeMiB)
            sources << run.writeFile(u"src/large.bin"_s, Content(largeMiB << 20, 99));
        for (int i = 1; i <= 12 && !largeMiB && !smallFiles; ++i)
            sources << run.writeFile(u"src/f%1.bin"_s.arg(i, 2, 10, QLatin1Char('0')), Content(1 << 20, i));
        for (int i = 1; i <= 20 && !largeMiB && !smallFiles; ++i)
            sources << run.writeFile(u"src/s%1.bin"_s.arg(i, 2, 10, QLatin1Char('0')), Content(100 * 1024, 100 + i));
        for (int i = 1; i <= smallFiles; ++i)
            sources << run.writeFile(u"src/t%1.bin"_s.arg(i, 3, 10, QLatin1Char('0')), Content(40 * 1024, 200 + i));
        RunPlan plan = run.plan();
        plan.verify = verify;
        const QByteArray slot = run.driveOf(stick).source;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            run.system.remount(slot, good.path(), good.device()); // the next stick, a good one
        });
        const RunResult result = run.copy(plan);
        QVERIFY(result.skipped.isEmpty());

        // What the stick gives back once it is mounted afresh, its caches gone.
        QVERIFY(stick.unmount());
        QVERIFY(stick.mount());
        QByteArrayList wrong; // files the stick gives back other than their sources
        QMap<QByteArray, int> copies;
        for (const QByteArray& source : std::as_const(sources)) {
            const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
            for (TestMedium* medium : {&stick, &good}) {
                const QByteArray path = medium->path() + '/' + name;
                if (!QFile::exists(QFile::decodeName(path)))
                    continue;
                ++copies[source];
                if (ContentOf(path) != ContentOf(source))
                    wrong << path;
            }
        }
        const QByteArrayList lines = ReadHistoryLines(run.log());
        QCOMPARE(lines.size(), sources.size());
        // The record names each file on the medium that holds it: the stick is medium 1.
        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        QByteArrayList recordedWrong;
        for (const RecordedFile& file : runs.first().files) {
            const QByteArray path = (file.medium == 1 ? stick.path() : good.path()) + file.path;
            // 照合済み only on a medium proven whole: the stick failed its read-back.
            QCOMPARE(file.verified, verify && file.medium != 1);
            if (ContentOf(path) != ContentOf(run.source() + file.path))
                recordedWrong << path;
        }
        QCOMPARE(runs.first().files.size(), sources.size());
        if (verify) {
            QVERIFY(!run.host.asked.isEmpty());
            QVERIFY2(run.host.askedCauses().first().startsWith(u"ﾒﾃﾞｨｱから読み戻した内容が違います: "_s),
                     qPrintable(run.host.askedCauses().first()));
            QCOMPARE(wrong, QByteArrayList()); // what the media hold, the history names
            QCOMPARE(recordedWrong, QByteArrayList());
            QCOMPARE(runs.first().media.size(), 2);
            for (const QByteArray& source : std::as_const(sources))
                QCOMPARE(copies.value(source), 1);
            QVERIFY(!good.files().isEmpty());
            const qint64 onGood = std::count_if(runs.first().files.cbegin(), runs.first().files.cend(),
                                                [](const RecordedFile& file) { return file.medium == 2; });
            QCOMPARE(result.tally.verified, onGood);
            QVERIFY(runs.first().media.first().proof != MediumProof::Proven);
        } else {
            QVERIFY(run.host.asked.isEmpty()); // all seemed well
            QVERIFY(!wrong.isEmpty());         // and was not
            QCOMPARE(recordedWrong.size(), wrong.size());
            QVERIFY(good.files().isEmpty());
            QCOMPARE(result.tally.verified, 0);
        }
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, VerifyTest)
#include "tst_verify.moc"
