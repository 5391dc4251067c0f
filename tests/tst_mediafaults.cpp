// What media do to a run, through the engine on real media: temporaries that are no user's
// file and no other run's, one run per medium, a commit lost at the last exchange, full media
// with room left, files too large for any medium, a floppy's root folder, and a history file
// on a full disk.
#include "engine/CopyRun.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "tests/harness/ServiceStandIn.h"
#include "winglue/CopySession.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
QList<int> reasons(const RunResult& result)
{
    QList<int> out;
    for (const Skipped& s : result.skipped)
        out.append(int(s.reason));
    return out;
}

// Takes the files off a medium as the user would take the medium out; a FAT medium is
// unmounted first, so that what is compared is what reached its image, then mounted again
// (empty) in its drive.
void takeOut(RunFixture& run, TestMedium& medium, Shelf& shelf)
{
    if (medium.kind() != TestMedium::Floppy) {
        TakeMedium(medium, shelf);
        return;
    }
    const QByteArray source = run.driveOf(medium).source;
    QVERIFY(medium.unmount());
    QVERIFY(medium.mount());
    TakeMedium(medium, shelf);
    run.system.remount(source, medium.path(), medium.device());
}
}

class MediaFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // Files of the user's that look like temporaries, of this program's earlier forms or of
    // its present one, are copied, recorded, and stay on the medium when a later run writes
    // their folders: only what has this program's marker is ever taken for a leftover.
    void filesThatLookLikeTemporariesStay_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("unnamed temporaries (tmpfs)") << int(TestMedium::Tmpfs);
        QTest::newRow("named temporaries (FAT)") << int(TestMedium::Floppy);
    }
    void filesThatLookLikeTemporariesStay()
    {
        QFETCH(int, kind);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Kind(kind));
        const QStringList looksLike{u"x/.a.brindlemar-part"_s, u"~BRM0001/~0000001.TMP"_s, u"~BRM0001/OWNER.BRM"_s};
        for (const QString& file : looksLike)
            run.writeFile(u"src/"_s + file, "the user's " + file.toUtf8());
        const RunResult first = run.copy(run.plan());
        QVERIFY(first.skipped.isEmpty());
        QCOMPARE(ReadHistoryLines(run.log()).size(), looksLike.size());
        QFile::copy(run.log(), run.dir() + u"/logs/first.log"_s);

        // A differential copy writes both folders again.
        run.writeFile(u"src/x/new.txt"_s, "new");
        run.writeFile(u"src/~BRM0001/new.txt"_s, "new");
        const RunResult second = run.diff(run.plan(false), {run.dir() + u"/logs/first.log"_s});
        QVERIFY(second.skipped.isEmpty());
        QVERIFY(run.host.asked.isEmpty());
        Shelf shelf;
        takeOut(run, medium, shelf);
        QCOMPARE(shelf.size(), 1);
        QStringList expected = looksLike + QStringList{u"x/new.txt"_s, u"~BRM0001/new.txt"_s};
        expected.sort();
        QCOMPARE(shelf[0].keys(), expected);
        for (const QString& file : looksLike)
            QCOMPARE(shelf[0].value(file), "the user's " + file.toUtf8());
    }

    // A work folder of another instance whose lock on the medium this one cannot see (one in
    // another mount namespace, or on another computer): while that instance holds it, its
    // temporaries stay, though a run writes the same medium meanwhile; once no one holds it,
    // the next run removes it as a leftover.
    void anotherRunsTemporariesStay()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        run.writeFile(u"src/a/mine.txt"_s, "mine");
        run.writeFile(u"src/b/mine.txt"_s, "mine too");
        QVERIFY(QDir(QFile::decodeName(medium.path())).mkdir(u"~BRM0A0B"_s));
        QVERIFY(medium.write(u"~BRM0A0B/OWNER.BRM"_s, "Brindlemar: the temporaries of a copy under way\n"));
        QVERIFY(medium.write(u"~BRM0A0B/~0000001.TMP"_s, Content(100 * 1024, 7)));
        {
            const FileHandle held(::open((medium.path() + "/~BRM0A0B").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            QVERIFY(held.valid() && flock(held.fd(), LOCK_EX | LOCK_NB) == 0);
            const RunResult result = run.copy(run.plan());
            QVERIFY(result.skipped.isEmpty());
            QVERIFY(run.host.asked.isEmpty());
            QCOMPARE(medium.files(), (QStringList{u"a/mine.txt"_s, u"b/mine.txt"_s, u"~BRM0A0B/OWNER.BRM"_s,
                                                  u"~BRM0A0B/~0000001.TMP"_s}));
            QCOMPARE(medium.read(u"~BRM0A0B/~0000001.TMP"_s), Content(100 * 1024, 7));
        }
        QVERIFY(QFile::copy(run.log(), run.dir() + u"/logs/first.log"_s));
        run.writeFile(u"src/c/new.txt"_s, "new");
        const RunResult later = run.diff(run.plan(false), {run.dir() + u"/logs/first.log"_s});
        QVERIFY(later.skipped.isEmpty());
        QCOMPARE(medium.files(), (QStringList{u"a/mine.txt"_s, u"b/mine.txt"_s, u"c/new.txt"_s}));
    }

    // Two runs started onto one medium at once, with files of the same names: the second is
    // told that another copy is writing it and asked for another medium, and every file each
    // run records (its history lines, its record) lies on the medium it names, byte for byte
    // its own.
    void twoRunsOntoOneMedium_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("tmpfs") << int(TestMedium::Tmpfs);
        QTest::newRow("FAT") << int(TestMedium::Floppy);
    }
    void twoRunsOntoOneMedium()
    {
        QFETCH(int, kind);
        RunFixture first;
        TestMedium& shared = first.addMedium(u"m"_s, 1440, TestMedium::Kind(kind));
        RunFixture second; // the records of both go to its data folder
        TestMedium own(second.dir() + u"/media/own"_s, 1440, TestMedium::Kind(kind));
        if (!shared.mounted() || !own.mounted())
            QSKIP("the media could not be mounted");
        const QByteArray slot = first.driveOf(shared).source;
        second.system.addUsbStick("sdb1", "usb1/1-1", shared.path(), shared.device());
        constexpr int kFiles = 8;
        const auto sizeOf = [](int run, int i) { return run * 20 * 1024 + i; };
        QByteArrayList sources[2];
        for (int i = 1; i <= kFiles; ++i) {
            sources[0] << first.writeFile(u"src/d/f%1.bin"_s.arg(i), Content(sizeOf(1, i), i));
            sources[1] << second.writeFile(u"src/d/f%1.bin"_s.arg(i), Content(sizeOf(2, i), 100 + i));
        }
        const RunPlan firstPlan = first.plan();
        RunPlan secondPlan = second.plan();
        secondPlan.drive = second.driveOf(shared);

        // The first holds the medium, its first file under way, while the second runs (the
        // first's hooks run on this thread, as a user's actions would, while it waits).
        RunResult secondResult;
        bool secondRan = false;
        first.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            if (!std::exchange(secondRan, true))
                secondResult = second.copy(secondPlan);
        };
        second.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            second.system.remount(slot, own.path(), own.device()); // another medium in its drive
        });
        RunResult firstResult;
        std::unique_ptr<QThread> firstRun(QThread::create([&] { firstResult = first.copy(firstPlan); }));
        QEventLoop loop;
        connect(firstRun.get(), &QThread::finished, &loop, &QEventLoop::quit);
        firstRun->start();
        loop.exec();
        QVERIFY(secondRan);

        QCOMPARE(second.host.askedCauses(), QStringList{u"別のｺﾋﾟｰがこのﾒﾃﾞｨｱに書き込み中です"_s});
        QCOMPARE(first.host.askedCauses(), QStringList());
        QVERIFY(!firstResult.aborted && firstResult.skipped.isEmpty());
        QVERIFY(!secondResult.aborted && secondResult.skipped.isEmpty());
        QStringList names;
        for (int i = 1; i <= kFiles; ++i)
            names << u"d/f%1.bin"_s.arg(i);
        names.sort();
        QCOMPARE(shared.files(), names);
        QCOMPARE(own.files(), names);
        for (int i = 1; i <= kFiles; ++i) {
            QCOMPARE(shared.read(u"d/f%1.bin"_s.arg(i)), Content(sizeOf(1, i), i));
            QCOMPARE(own.read(u"d/f%1.bin"_s.arg(i)), Content(sizeOf(2, i), 100 + i));
        }
        const RunFixture* runs[2] = {&first, &second};
        for (int r = 0; r < 2; ++r) {
            QByteArrayList expected;
            for (const QByteArray& source : std::as_const(sources[r]))
                expected << HistoryLineOf(source);
            QByteArrayList lines = ReadHistoryLines(runs[r]->log());
            std::sort(lines.begin(), lines.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(lines, expected);
        }
        // The records, each in its run's folder: the first's files on its medium 1, the
        // second's on its medium 2 (its medium 1 was the one refused), each of its own size.
        for (int r = 0; r < 2; ++r) {
            const QDir records(runs[r]->recordFolder());
            const QStringList found = records.entryList({u"*_copy.txt"_s}, QDir::Files);
            QCOMPARE(found.size(), 1);
            QFile record(records.filePath(found.first()));
            QVERIFY(record.open(QIODevice::ReadOnly));
            QSet<QByteArray> files;
            for (const QByteArray& line : record.readAll().split('\n')) {
                const QByteArrayList fields = line.split('\t');
                if (!line.startsWith('#') && fields.size() >= 3)
                    files.insert(fields[0] + ' ' + fields[1] + ' ' + fields[2]);
            }
            QSet<QByteArray> expected;
            for (int i = 1; i <= kFiles; ++i)
                expected.insert(QByteArray::number(r + 1) + " /d/f" + QByteArray::number(i) + ".bin "
                                + QByteArray::number(sizeOf(r + 1, i)));
            QCOMPARE(files, expected);
        }
    }

    // Another instance writing the medium, in a process of its own: the run is refused the
    // medium while that copy is under way, and takes it after OK once that instance was killed
    // (its lock ends with it).
    void aMediumIsFreeOnceItsWriterIsKilled()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        const QByteArray theirs = run.writeFile(u"other/theirs.bin"_s, Content(50 * 1024, 9));
        QByteArrayList sources;
        for (int i = 1; i <= 3; ++i)
            sources << run.writeFile(u"src/d/f%1.txt"_s.arg(i), Content(1000, i));
        QProcess other;
        other.start(HelperProgram(u"helper_holdmedium"_s),
                    {QFile::decodeName(theirs), QFile::decodeName(medium.path()), u"d/theirs.bin"_s});
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine(), "copying\n");
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            other.kill(); // the same medium stays in the drive
            QVERIFY(other.waitForFinished(10000));
        });
        const RunResult result = run.copy(run.plan());
        QCOMPARE(run.host.askedCauses(), QStringList{u"別のｺﾋﾟｰがこのﾒﾃﾞｨｱに書き込み中です"_s});
        QVERIFY(!result.aborted && result.skipped.isEmpty());
        QCOMPARE(medium.files(), (QStringList{u"d/f1.txt"_s, u"d/f2.txt"_s, u"d/f3.txt"_s}));
        QByteArrayList expected;
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(medium.read(u"d/f%1.txt"_s.arg(i)), Content(1000, i));
            expected << HistoryLineOf(sources[i - 1]);
        }
        QByteArrayList lines = ReadHistoryLines(run.log());
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(lines, expected);
    }

    // The medium goes while the files before the last one wait to be committed: after OK on
    // a fresh medium every one of them is copied again there, and every file on it has its
    // history line.
    void aCommitLostAtTheLastExchangeIsCopiedAgain()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        QByteArrayList sources;
        for (int i = 1; i <= 5; ++i)
            sources << run.writeFile(u"src/d/f%1.txt"_s.arg(i), Content(1000, i));
        RunPlan plan = run.plan();
        const QByteArray source = run.driveOf(medium).source;
        QByteArrayList attempts;
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (!attempts.contains(src) && attempts.size() == 4)
                QVERIFY(medium.unmount()); // pulled before the last file
            attempts.append(src);
        };
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            QVERIFY(medium.mount()); // another, empty medium in the same drive
            run.system.remount(source, medium.path(), medium.device());
        });
        const RunResult result = run.copy(plan);
        QCOMPARE(run.host.askedCauses(), QStringList{u"ﾄﾞﾗｲﾌﾞにﾒﾃﾞｨｱがありません"_s});
        QVERIFY2(result.skipped.isEmpty(), qPrintable(QString::number(result.skipped.size())));
        QCOMPARE(medium.files(), (QStringList{u"d/f1.txt"_s, u"d/f2.txt"_s, u"d/f3.txt"_s, u"d/f4.txt"_s, u"d/f5.txt"_s}));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(medium.read(u"d/f%1.txt"_s.arg(i)), Content(1000, i));
        QByteArrayList lines = ReadHistoryLines(run.log());
        std::sort(lines.begin(), lines.end());
        QByteArrayList expected;
        for (const QByteArray& src : std::as_const(sources))
            expected << HistoryLineOf(src);
        QCOMPARE(lines, expected);
        QCOMPARE(result.mediaNo, 2);
    }

    // A medium without room for another file is full, also with bytes left (as a FAT root
    // folder whose entries are used up): the next medium is asked for, and takes the rest.
    void fullWithRoomLeftAsksForTheNextMedium()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        QVERIFY(medium.limitInodes(4)); // its root and a few files
        for (int i = 1; i <= 5; ++i)
            run.writeFile(u"src/f%1.txt"_s.arg(i), Content(1024, i));
        Shelf shelf;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            struct statvfs vfs;
            QVERIFY(statvfs(medium.path().constData(), &vfs) == 0 && vfs.f_bavail > 64); // room left
            TakeMedium(medium, shelf);
        });
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);
        QVERIFY(result.skipped.isEmpty()); // none taken for a name the medium refuses
        QVERIFY(!run.host.asked.isEmpty());
        for (const QString& cause : run.host.askedCauses())
            QVERIFY2(QRegularExpression(u"^ﾒﾃﾞｨｱがいっぱいです: f\\d\\.txt \\(1\\.0 KB\\) が入りません$"_s).match(cause).hasMatch(),
                     qPrintable(cause));
        QCOMPARE(shelf.size(), run.host.asked.size() + 1);
        int files = 0;
        for (const auto& taken : std::as_const(shelf))
            files += int(taken.size());
        QCOMPARE(files, 5);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 5);
    }

    // A file that no medium of the kind would take is skipped at once: beyond the file
    // system's own limit before a byte is written, or larger than an empty medium's room.
    void tooLargeForAnyMedium_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("beyond FAT's limit of 4 GiB - 1") << "fat";
        QTest::newRow("beyond an empty medium's room, within its capacity") << "room";
    }
    void tooLargeForAnyMedium()
    {
        QFETCH(QString, fault);
        if (fault == u"room"_s)
            BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run;
        // The drive table lists the media as FAT.
        TestMedium& medium = fault == u"fat"_s ? run.addMedium(u"m"_s, 4096) : run.addMedium(u"m"_s, 4096, TestMedium::Ext2);
        qint64 size = (4LL << 30) + 1;
        if (fault == u"room"_s) {
            struct statvfs vfs;
            QVERIFY(statvfs(medium.path().constData(), &vfs) == 0);
            const qint64 room = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
            const qint64 capacity = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
            size = (room + capacity) / 2;
            QVERIFY2(size < capacity, qPrintable(u"%1 %2"_s.arg(room).arg(capacity)));
        }
        const QByteArray big = run.writeFile(u"src/big.bin"_s, QByteArray());
        QVERIFY(truncate(big.constData(), size) == 0); // sparse
        run.writeFile(u"src/z/small.txt"_s, "small"); // a later row: the medium is fresh for big.bin
        int chunks = 0;
        run.port.afterChunk = [&](const QByteArray& src, qint64) { chunks += src == big; };
        const RunResult result = run.copy(run.plan());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(reasons(result), QList<int>{int(SkipReason::TooLarge)});
        QCOMPARE(result.skipped.first().path, big);
        QCOMPARE(medium.files().filter(QRegularExpression(u"^(?!lost\\+found)"_s)), QStringList{u"z/small.txt"_s});
        if (fault == u"fat"_s)
            QCOMPARE(chunks, 0); // not a byte was written
    }

    // Temporaries take no entries of the folder their files go to: a floppy's root folder
    // holds as many of 300 small files as without them, three floppies in all.
    void aFloppysRootHoldsWhatItWouldWithoutTemporaries()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        for (int i = 1; i <= 300; ++i)
            run.writeFile(u"src/f%1.txt"_s.arg(i, 3, 10, QLatin1Char('0')), QByteArray(1, char('a' + i % 26)));
        Shelf shelf;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) { takeOut(run, medium, shelf); });
        const RunResult result = run.copy(run.plan());
        takeOut(run, medium, shelf);
        QVERIFY(result.skipped.isEmpty());
        QCOMPARE(run.host.asked.size(), 2);
        QCOMPARE(result.mediaNo, 3);
        int files = 0;
        for (const auto& taken : std::as_const(shelf))
            for (auto it = taken.begin(); it != taken.end(); ++it) {
                ++files;
                const int i = it.key().mid(1, 3).toInt();
                QCOMPARE(it.value(), QByteArray(1, char('a' + i % 26)));
            }
        QCOMPARE(files, 300);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 300);
    }

    // A history file on a disk that fills: every line in it is whole, and the report names
    // each copied file that it could not take.
    void historyOnAFullDisk()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 8192);
        const QString logs = run.dir() + u"/logs"_s;
        QVERIFY(::mount("tmpfs", QFile::encodeName(logs).constData(), "tmpfs", 0, "size=8k") == 0);
        QByteArrayList sources;
        for (int i = 0; i < 200; ++i)
            sources << run.writeFile(u"src/a_rather_long_folder_name/a_long_file_name_%1.txt"_s.arg(i), "x");
        const RunResult result = run.copy(run.plan());
        const QByteArrayList lines = ReadHistoryLines(run.log()); // a cut line would show
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.size() < sources.size());
        QVERIFY(!lines.first().startsWith('<'));
        QByteArrayList named;
        for (const Skipped& s : result.skipped) {
            QCOMPARE(int(s.reason), int(SkipReason::HistoryNotWritten));
            named << s.path;
        }
        QCOMPARE(lines.size() + named.size(), sources.size());
        for (const QByteArray& src : std::as_const(sources))
            QVERIFY(lines.contains(HistoryLineOf(src)) != named.contains(src));
        QVERIFY(run.host.messages.contains(run.log() + u" が使えません"_s));
        QCOMPARE(medium.files().size(), sources.size()); // all copied all the same
        QVERIFY(::umount2(QFile::encodeName(logs).constData(), MNT_DETACH) == 0);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, MediaFaultsTest)
#include "tst_mediafaults.moc"
