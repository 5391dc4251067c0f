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

namespace {
QByteArray contentOf(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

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
            QVERIFY2(std::any_of(run.host.askedCauses().cbegin(), run.host.askedCauses().cend(), [](const QString& cause) {
                         return cause.startsWith(u"ﾒﾃﾞｨｱを読み直すと "_s) && cause.endsWith(u" 個のﾌｧｲﾙが失われていました"_s);
                     }),
                     qPrintable(run.host.askedCauses().join(u'\n')));

        // What each medium holds once mounted afresh again.
        QVERIFY(stick.mountAfresh());
        QVERIFY(good.mountAfresh());
        const auto wholeOn = [&](const TestMedium& medium, const QString& name) {
            return contentOf(medium.path() + '/' + name.toUtf8()) == contentOf(run.source() + '/' + name.toUtf8());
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
        QVERIFY(!runs.first().media.first().verified);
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
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, ProofTest)
#include "tst_proof.moc"
