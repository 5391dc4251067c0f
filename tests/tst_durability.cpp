// What a copy run tells survives a power cut: on a stick whose store keeps only what was
// flushed to it, the power is cut at many points of a run; once it is back, every file under
// its final name is whole, and every file that a history line or a record line names is on
// the stick whole.
#include "engine/MediaRecordReader.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kStickKiB = 32768;
constexpr int kPaceMs = 4; // at each pass of the run's loop

// The source: small files in four folders, and a few larger than 1 MiB. Returns their paths
// below the source folder.
QStringList writeSource(RunFixture& run)
{
    QStringList files;
    const QStringList folders = {u"a"_s, u"b"_s, u"b/c"_s, u"d"_s};
    for (int i = 0; i < 40; ++i)
        files << u"%1/f%2.bin"_s.arg(folders[i % 4]).arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < files.size(); ++i)
        run.writeFile(u"src/"_s + files[i], Content(1024 + 1500 * i, i + 1));
    const std::pair<QString, int> large[] = {{u"a/large1.bin"_s, 3 << 19}, {u"b/c/large2.bin"_s, 3 << 20}, {u"d/large3.bin"_s, 9 << 19}};
    for (const auto& [file, size] : large) {
        run.writeFile(u"src/"_s + file, Content(size, int(files.size()) + 1));
        files << file;
    }
    return files;
}

QByteArray contentOf(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Where the power goes.
enum class Cut { AfterOperations, AtFlush, AfterTheRun };
}
Q_DECLARE_METATYPE(Cut)

class DurabilityTest : public QObject {
    Q_OBJECT
    // What reached the store in a run without a cut: where the cuts of the cases fall.
    TestMedium::StoreState m_whole;

    // A stick of its own for Run. Each copy is slowed, until the power is cut, so that the
    // copies fall into more than one batch.
    static TestMedium* stickFor(RunFixture& run)
    {
        auto made = TestMedium::PowerCut(run.dir() + u"/media/stick"_s, kStickKiB);
        if (!made || !made->mounted())
            return nullptr;
        TestMedium* stick = &run.addMedium(std::move(made));
        run.port.beforeCopy = [stick, cut = false](const QByteArray&, const QByteArray&) mutable {
            if (cut || (cut = stick->store().cut))
                return;
            QThread::msleep(kPaceMs);
        };
        return stick;
    }

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run;
        const QStringList files = writeSource(run);
        TestMedium* stick = stickFor(run);
        QVERIFY(stick);
        const TestMedium::StoreState before = stick->store();
        const RunResult result = run.copy(run.plan());
        QVERIFY(!result.aborted && result.skipped.isEmpty());
        const TestMedium::StoreState after = stick->store();
        m_whole.writes = after.writes - before.writes;
        m_whole.flushes = after.flushes - before.flushes;
        for (const qint64 at : after.flushedAt.mid(before.flushedAt.size()))
            m_whole.flushedAt << at - before.writes - before.flushes;
        QVERIFY(m_whole.writes > 0 && m_whole.flushes > 0);
        QCOMPARE(ReadHistoryLines(run.log()).size(), files.size());
    }

    void whatWasToldSurvivesAPowerCut_data()
    {
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<bool>("olderLost"); // only the older half of what was not flushed
        // As each flush reaches the stick (with what is pending then: the data before the
        // names, the names before the history), and just after it, when nothing is.
        // (Those of the first two batches: the rest are as these.)
        for (qsizetype n = 0; n < std::min<qsizetype>(m_whole.flushedAt.size(), 4); ++n) {
            const QString flush = u"flush %1 of %2"_s.arg(n + 1).arg(m_whole.flushes);
            QTest::newRow(qPrintable(u"at "_s + flush + u", all not flushed lost"_s)) << Cut::AtFlush << n + 1 << false;
            QTest::newRow(qPrintable(u"at "_s + flush + u", its older half lost"_s)) << Cut::AtFlush << n + 1 << true;
            QTest::newRow(qPrintable(u"after "_s + flush)) << Cut::AfterOperations << m_whole.flushedAt[n] << false;
        }
        // Spread over the run, as its writes reach the stick.
        const qint64 operations = m_whole.writes + m_whole.flushes;
        constexpr int kSpread = 3;
        for (int i = 1; i <= kSpread; ++i) {
            const qint64 at = std::max<qint64>(1, operations * i / (kSpread + 1));
            const bool olderLost = i == 2;
            QTest::newRow(qPrintable(u"after %1 of %2 writes and flushes, %3 lost"_s.arg(at).arg(operations).arg(
                              olderLost ? u"the older half of what was not flushed"_s : u"all not flushed"_s)))
                << Cut::AfterOperations << at << olderLost;
        }
        QTest::newRow("after the run") << Cut::AfterTheRun << qint64(0) << false;
    }
    void whatWasToldSurvivesAPowerCut()
    {
        QFETCH(Cut, cut);
        QFETCH(qint64, at);
        QFETCH(bool, olderLost);
        RunFixture run;
        const QStringList files = writeSource(run);
        TestMedium* stick = stickFor(run);
        QVERIFY(stick);
        const TestMedium::Lost lost = olderLost ? TestMedium::Lost::OlderHalf : TestMedium::Lost::AllPending;
        switch (cut) {
        case Cut::AfterOperations:
            QVERIFY(stick->powerCutAfter(at, lost));
            break;
        case Cut::AtFlush:
            QVERIFY(stick->powerCutAtFlush(at, lost));
            break;
        case Cut::AfterTheRun:
            break;
        }
        // The stick fails the run from the cut on: the user gives up on it.
        run.host.answerAlways(ExchangeAnswer::Abort);
        run.copy(run.plan());
        if (cut == Cut::AfterTheRun)
            QVERIFY(stick->powerCut(lost));
        QVERIFY(stick->powerBack());

        // Every file under its final name is whole.
        QStringList cutOff;
        for (const QString& file : files)
            if (QFile::exists(QFile::decodeName(stick->path()) + u'/' + file)
                && stick->read(file) != contentOf(run.source() + '/' + QFile::encodeName(file)))
                cutOff << file;
        QVERIFY2(cutOff.isEmpty(), qPrintable(u"not whole under their names: "_s + cutOff.join(u' ')));
        // Every file the history or the record names is there whole.
        const auto whole = [&](const QByteArray& relative) {
            return QFile::exists(QFile::decodeName(stick->path() + relative))
                && contentOf(stick->path() + relative) == contentOf(run.source() + relative);
        };
        QByteArrayList missing;
        for (const QByteArray& line : ReadHistoryLines(run.log())) {
            const QByteArray path = line.left(line.lastIndexOf(',', line.lastIndexOf(',') - 1));
            QVERIFY2(path.startsWith(run.source() + '/'), line.constData());
            if (!whole(path.mid(run.source().size())))
                missing << "history: " + line;
        }
        const QList<RecordedRun> records = ReadMediaRecords(run.recordFolder());
        QCOMPARE(records.size(), 1);
        for (const RecordedFile& file : records.first().files)
            if (file.medium != 1 || !whole(file.path))
                missing << "record: " + file.path;
        QVERIFY2(missing.isEmpty(), missing.join(' ').constData());
        // A run that ended before the cut told of every file, and lost none.
        if (cut == Cut::AfterTheRun) {
            QCOMPARE(ReadHistoryLines(run.log()).size(), files.size());
            QCOMPARE(records.first().files.size(), files.size());
        }
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, DurabilityTest)
#include "tst_durability.moc"
