// The proof of a medium through a fresh mount, on a stick that claims 16 MB and keeps 4 MB:
// whatever it loses after a remount (data, or a folder with its entries) goes to the next
// medium, and the history and the record name only files that a fresh mount finds whole.
#include "engine/CopyRun.h"
#include "engine/MediaRecordReader.h"
#include "support/RunSummary.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QFile>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TestMedium::Kind)


class ProofTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { BRINDLEMAR_REQUIRE_LOOP_MEDIA(); }

    void aCounterfeitStickIsProvenThroughAFreshMount_data()
    {
        QTest::addColumn<TestMedium::Kind>("kind");
        // Ext2: the tables of its second block group are lost, which the kernel finds as soon as
        // a folder is made there. ExFAT: its driver reads the device through the page cache,
        // which holds what was written until the medium is mounted afresh.
        QTest::addColumn<bool>("lostAtRemount");
        QTest::newRow("ext2, two block groups") << TestMedium::Ext2 << false;
        QTest::newRow("exFAT through exfat-fuse") << TestMedium::ExFat << true;
    }
    void aCounterfeitStickIsProvenThroughAFreshMount()
    {
        QFETCH(TestMedium::Kind, kind);
        QFETCH(bool, lostAtRemount);
        RunFixture run;
        auto made = TestMedium::RemountableCounterfeit(run.dir() + u"/media/stick"_s, 16 * 1024, 4 * 1024, kind);
        QVERIFY(made);
        TestMedium& stick = run.addMedium(std::move(made));
        TestMedium& good = run.addMedium(TestMedium::Remountable(run.dir() + u"/media/good"_s, 32 * 1024, TestMedium::Ext2));
        QVERIFY(good.mounted());
        // The port's remount, as the medium's drive is listed in the fixture's table.
        QList<QByteArray> remounted;
        run.port.remount = [&](const RemovableDrive& drive) -> RemountResult {
            for (TestMedium* medium : {&stick, &good}) {
                if (medium->path() != drive.mountPoint)
                    continue;
                remounted << drive.mountPoint;
                if (!medium->mountAfresh())
                    return {RemountOutcome::MountFailed, {}};
                run.system.remount(drive.source, medium->path(), medium->device());
                return {RemountOutcome::Remounted, run.driveOf(*medium)};
            }
            return {RemountOutcome::NotRemovable, {}};
        };
        // 60 files of up to 400 KB in four folders.
        const QStringList folders{u"a"_s, u"b"_s, u"b/c"_s, u"d"_s};
        QStringList sources;
        for (int i = 0; i < 60; ++i) {
            const QString name = folders[i % 4] + u"/f%1.bin"_s.arg(i, 2, 10, QLatin1Char('0'));
            run.writeFile(u"src/"_s + name, Content(40 * 1024 + (i * 6151) % (360 * 1024), i));
            sources << name;
        }
        const QByteArray slot = run.driveOf(stick).source;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            run.system.remount(slot, good.path(), good.device()); // the next stick, a good one
        });
        RunPlan plan = run.plan();
        plan.verify = true;
        const RunResult result = run.copy(plan);
        QVERIFY(!result.aborted);
        QVERIFY(result.skipped.isEmpty());
        QVERIFY(!run.host.asked.isEmpty()); // a second medium was needed
        QCOMPARE(remounted.contains(stick.path()), lostAtRemount);
        if (lostAtRemount)
        {
            const QStringList causes = run.host.askedCauses();
            QVERIFY2(std::any_of(causes.cbegin(), causes.cend(), [](const QString& cause) {
                         return cause.startsWith(u"ﾒﾃﾞｨｱを読み直すと "_s) && cause.endsWith(u" 個のﾌｧｲﾙが失われていました"_s);
                     }),
                     qPrintable(causes.join(u'\n')));
        }

        // What each medium holds once mounted afresh again.
        QVERIFY(stick.mountAfresh());
        QVERIFY(good.mountAfresh());
        const auto wholeOn = [&](const TestMedium& medium, const QString& name) {
            return ContentOf(medium.path() + '/' + name.toUtf8()) == ContentOf(run.source() + '/' + name.toUtf8());
        };
        QStringList lost;
        for (const QString& name : std::as_const(sources))
            if (!wholeOn(stick, name) && !wholeOn(good, name))
                lost << name;
        QCOMPARE(lost, QStringList());

        // The history names each file once, each whole on a medium.
        QSet<QByteArray> expected;
        for (const QString& name : std::as_const(sources))
            expected << HistoryLineOf(run.source() + '/' + name.toUtf8());
        const QByteArrayList lines = ReadHistoryLines(run.log());
        QCOMPARE(lines.size(), sources.size());
        QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()), expected);

        // The record names each file on a medium that holds it whole; the stick is not proven.
        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        QStringList recordedWrong;
        for (const RecordedFile& file : runs.first().files) {
            const TestMedium& medium = file.medium == 1 ? stick : good;
            if (!wholeOn(medium, QString::fromUtf8(file.path.mid(1))))
                recordedWrong << QString::number(file.medium) + QString::fromUtf8(file.path);
            QCOMPARE(file.verified, file.medium != 1);
        }
        QCOMPARE(recordedWrong, QStringList());
        QCOMPARE(runs.first().files.size(), sources.size());
        QVERIFY(runs.first().media.size() >= 2);
        QVERIFY(runs.first().media.first().proof != MediumProof::Proven);
        QFile record(runs.first().file);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray text = record.readAll();
        QVERIFY(text.contains("# finished\t1\t"));
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith("# finished\t1\t"))
                QVERIFY2(line.contains("\tfailed"), line.constData());
        // Only the files of proven media are 照合済み.
        qint64 onGood = 0;
        for (const RecordedFile& file : runs.first().files)
            onGood += file.medium != 1;
        QCOMPARE(result.tally.verified, onGood);
        QCOMPARE(EndNoticeBody(result.tally, 0, 0).contains(VerifiedWord(false)), onGood < result.tally.files);
    }

    // What the proof of the last medium finds lost goes onto another medium at the run's end;
    // after an abort it is on no medium: no history or record line names it, and its row
    // stays checked.
    // Also where the medium cannot be mounted afresh: it is read back whole where it is mounted.
    void whatTheLastMediumLostIsCopiedAgain_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::addColumn<bool>("afresh");
        QTest::newRow("another medium") << false << true;
        QTest::newRow("aborted") << true << true;
        QTest::newRow("another medium, none mounted afresh") << false << false;
        QTest::newRow("aborted, none mounted afresh") << true << false;
    }
    void whatTheLastMediumLostIsCopiedAgain()
    {
        QFETCH(bool, abort);
        QFETCH(bool, afresh);
        RunFixture run;
        TestMedium& first = run.addMedium(u"first"_s, 4096);
        TestMedium& second = run.addMedium(u"second"_s, 4096);
        run.writeFile(u"src/a/kept.txt"_s, "kept");
        const QByteArray lostSource = run.writeFile(u"src/b/lost.txt"_s, "lost");
        int proofs = 0;
        run.port.remount = [&](const RemovableDrive& drive) -> RemountResult {
            if (++proofs == 1) // the medium gives it back damaged
                QFile::resize(QFile::decodeName(drive.mountPoint + "/b/lost.txt"), 1);
            if (!afresh)
                return {RemountOutcome::NoWay, {}};
            return TestPort::LeftMounted(drive);
        };
        const QByteArray slot = run.driveOf(first).source;
        run.host.answer(abort ? ExchangeAnswer::Abort : ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            run.system.remount(slot, second.path(), second.device());
        });
        const RunPlan plan = run.plan();
        const RunResult result = run.copy(plan);
        QCOMPARE(result.aborted, abort);
        QCOMPARE(run.host.askedCauses(), QStringList{u"ﾒﾃﾞｨｱを読み直すと 1 個のﾌｧｲﾙが失われていました"_s});
        const QByteArrayList history = ReadHistoryLines(run.log());
        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        QList<std::pair<int, QByteArray>> recorded;
        for (const RecordedFile& file : runs.first().files)
            recorded.append({file.medium, file.path});
        const int b = 2; // the rows: src, a, b
        QCOMPARE(plan.rows[b].path, QByteArray("/b/"));
        const bool bDone = run.host.rows.contains({b, RowState::Done});
        if (abort) {
            QCOMPARE(recorded, (QList<std::pair<int, QByteArray>>{{1, "/a/kept.txt"}}));
            QVERIFY(!bDone);
            QCOMPARE(result.skipped.size(), 1);
            QCOMPARE(result.skipped.first().path, lostSource);
        } else {
            QCOMPARE(second.read(u"b/lost.txt"_s), QByteArray("lost"));
            QCOMPARE(history, (QByteArrayList{HistoryLineOf(run.source() + "/a/kept.txt"), HistoryLineOf(lostSource)}));
            QCOMPARE(recorded, (QList<std::pair<int, QByteArray>>{{1, "/a/kept.txt"}, {2, "/b/lost.txt"}}));
            QVERIFY(bDone);
            QCOMPARE(result.tally.verified, afresh ? 1 : 0); // the first medium failed
            QCOMPARE(runs.first().media.size(), 2);
            QCOMPARE(runs.first().media[0].proof, MediumProof::Failed);
            QCOMPARE(runs.first().media[1].proof, afresh ? MediumProof::Proven : MediumProof::NotProven);
        }
        QCOMPARE(run.host.messages.size(), afresh ? 0 : 1); // told once that it proves nothing
    }

    // A medium that cannot be mounted afresh is told once in the run and left unproven: its
    // files count as copied (read back whole where it is mounted) but not as 照合済み. One that was
    // unmounted and not mounted again holds nothing the run can trust: its files go onto the
    // next medium.
    void aMediumNotMountedAfresh_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::newRow("no way to remount it") << int(RemountOutcome::NoWay);
        QTest::newRow("busy") << int(RemountOutcome::Busy);
        QTest::newRow("not mounted again") << int(RemountOutcome::MountFailed);
    }
    void aMediumNotMountedAfresh()
    {
        QFETCH(int, outcome);
        const bool failed = RemountOutcome(outcome) == RemountOutcome::MountFailed;
        RunFixture run;
        TestMedium& first = run.addMedium(u"first"_s, 300);
        TestMedium& second = run.addMedium(u"second"_s, 4096);
        TestMedium& third = run.addMedium(u"third"_s, 4096);
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << u"f%1.bin"_s.arg(i);
            run.writeFile(u"src/"_s + names.last(), Content(100 * 1024, i));
        }
        QList<QByteArray> proven;
        run.port.remount = [&](const RemovableDrive& drive) -> RemountResult {
            proven << drive.mountPoint;
            if (drive.mountPoint == first.path() || !failed)
                return {RemountOutcome(outcome), {}};
            return TestPort::LeftMounted(drive);
        };
        const QByteArray slot = run.driveOf(first).source;
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) { run.system.remount(slot, second.path(), second.device()); });
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) { run.system.remount(slot, third.path(), third.device()); });
        const RunResult result = run.copy(run.plan());
        QVERIFY(!result.aborted);
        QVERIFY(result.skipped.isEmpty());
        QVERIFY(!first.files().isEmpty());
        QCOMPARE(proven.first(), first.path());

        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        QMap<int, QStringList> recorded;
        for (const RecordedFile& file : runs.first().files) {
            recorded[file.medium] << QString::fromUtf8(file.path.mid(1));
            QVERIFY(!file.verified || failed);
        }
        QFile record(runs.first().file);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArrayList lines = record.readAll().split('\n');
        QByteArray finishedFirst;
        for (const QByteArray& line : lines)
            if (line.startsWith("# finished\t1\t"))
                finishedFirst = line;
        QByteArrayList history = ReadHistoryLines(run.log());
        QCOMPARE(history.size(), names.size());
        if (failed) {
            QVERIFY(!recorded.contains(1));
            QCOMPARE(recorded.value(2).size() + recorded.value(3).size(), names.size());
            QVERIFY2(finishedFirst.contains("\tfailed\t"), finishedFirst.constData());
            QVERIFY(run.host.askedCauses().contains(
                u"ﾒﾃﾞｨｱをﾏｳﾝﾄし直せませんでした: %1 個のﾌｧｲﾙを確かめられません"_s.arg(first.files().size())));
            QCOMPARE(run.host.messages, QStringList());
            QCOMPARE(result.tally.verified, result.tally.files);
        } else {
            QStringList onFirst = recorded.value(1);
            onFirst.sort();
            QCOMPARE(onFirst, first.files());
            QVERIFY2(finishedFirst.contains("\tunproven\t"), finishedFirst.constData());
            QCOMPARE(run.host.messages.size(), 1); // once, though neither medium was proven
            QVERIFY(run.host.messages.first().contains(VerifiedWord(false)));
            QCOMPARE(result.tally.verified, 0);
            QVERIFY(EndNoticeBody(result.tally, 0, 0).contains(VerifiedWord(false) + u" 6 ﾌｧｲﾙ"_s));
            QVERIFY(!EndNoticeBody(result.tally, 0, 0).contains(VerifiedWord(true) + u" 6"_s));
        }
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, ProofTest)
#include "tst_proof.moc"
