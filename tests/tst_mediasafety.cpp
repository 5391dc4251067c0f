// What a copy promises on real media, through the engine's host: every file reported copied
// is whole on a medium, and every file or folder left behind is named in the report.
#include "engine/CopyOutcomes.h"
#include "engine/SkipReport.h"
#include "support/History.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/FifoWatchdog.h"
#include "tests/harness/FolderTree.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/RunFixture.h"
#include "tests/harness/ServiceStandIn.h"
#include "winglue/LongPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <climits>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The report tests compare whole messages, a heading followed by a line break and the paths under
// it, so these strings must match the engine's wording to the character, half-width kana included.
const QString kFolderUnreadable = u"次のﾌｫﾙﾀﾞは読めなかったのでｺﾋﾟｰしていません:"_s;
const QString kNameRefused = u"次のﾌｧｲﾙはﾒﾃﾞｨｱに作れない名前なのでｺﾋﾟｰしていません:"_s;
const QString kFolderOffMedium = u"次のﾌｧｲﾙはﾒﾃﾞｨｱのﾌｫﾙﾀﾞがﾘﾝｸか別のﾌｧｲﾙｼｽﾃﾑなのでｺﾋﾟｰしていません:"_s;
const QString kChanged = u"次のﾌｧｲﾙはｺﾋﾟｰ中に書き換えられたのでｺﾋﾟｰしていません:"_s;
const QString kNotWritten = u"次のﾌｧｲﾙはﾒﾃﾞｨｱに書き込めなかったのでｺﾋﾟｰしていません:"_s;
const QString kNotRecorded = u"次のﾌｧｲﾙは名前に改行があるので履歴に記録していません:"_s;

// Rewrites a file in place: same size, other bytes, a later modification time.
void rewriteInPlace(const QByteArray& path, char fill)
{
    // Opened without O_TRUNC, so the file keeps its size and just its first 4096 bytes change. A
    // file shorter than that would grow, so callers need one at least that long.
    const int fd = ::open(path.constData(), O_WRONLY);
    const QByteArray bytes(4096, fill);
    // A failed check returns from this helper alone: the calling test is marked as failed but goes
    // on.
    QVERIFY(fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size());
    // The access time stays as it was and the modification time becomes the present.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(fd, later);
    ::close(fd);
}

// Builds the expected history for the given paths. The order is kept, so a comparison with it also
// checks the order in which files were recorded.
QByteArrayList lines(std::initializer_list<QByteArray> paths)
{
    QByteArrayList out;
    for (const QByteArray& p : paths)
        out.append(HistoryLineOf(p));
    return out;
}

// A file that cannot be opened reads as empty, so compare the result with content known not to be
// empty.
QByteArray readFile(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// Qt Test runs each private slot as a test, once per row of its _data function where there is one.
// The tests that copy build a fresh RunFixture, put sources under src/, run a copy or a
// differential copy, and then compare up to four records of it: the files on the medium, the
// messages in the report, the history lines and the questions put to the host. Checking several of
// them together catches a file that is reported but missing, or missing without being named.
class MediaSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // A skip here skips the whole class, including the rows of failureWithoutACause, which mount
    // nothing.
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // A failure the medium gave no cause for: full (the next medium), or skipped, and why.
    void failureWithoutACause_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("created"); // else the data could not be written
        QTest::addColumn<qint64>("free");     // -1: the medium does not tell
        QTest::addColumn<qint64>("capacity"); // -1: the medium does not tell
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("skip");        // -1: full, ask for the next medium
        // Sizes are in binary units: the usual file is 2 MiB, or 2097152 bytes, set against media
        // of 1 or 4 MiB.
        const qint64 mb = 1 << 20;
        const quint64 file = 2 << 20;
        // Kept as int so that one column can hold either an outcome or -1 for no cause.
        const int tooLarge = int(CopyOutcome::TooLarge), refused = int(CopyOutcome::NameRefused);
        QTest::newRow("empty medium smaller than the file") << true << true << 0 * mb << 1 * mb << file << tooLarge;
        // Row values must have exactly the column's type, hence the LL suffix: a plain -1 would be
        // an int in a qint64 column.
        QTest::newRow("empty medium that tells nothing, data refused") << true << true << -1LL << -1LL << file << tooLarge;
        QTest::newRow("empty medium that tells nothing, name refused") << true << false << -1LL << -1LL << file << refused;
        // 3 MiB are free for a 2 MiB file, so space cannot be the reason. The name is blamed even
        // though the file had been created.
        QTest::newRow("empty medium large enough") << true << true << 3 * mb << 4 * mb << file << refused;
        QTest::newRow("room left for the file") << false << true << 3 * mb << 4 * mb << file << refused;
        // Just 1000 bytes would remain beside the file's 2097152. The byte count alone says it
        // fits, yet the medium must still count as full.
        QTest::newRow("room for the bytes, not the clusters") << false << true << 2 * mb + 1000 << 4 * mb << file << -1;
        QTest::newRow("no room left") << false << true << 0 * mb << 4 * mb << file << -1;
        QTest::newRow("used medium that tells nothing") << false << true << -1LL << -1LL << file << -1;
        // Sizes near and beyond 2^63 (what a file system may claim).
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("2^63 - 1 after a small medium filled") << false << true << 3 * mb << 4 * mb << quint64(most) << -1;
        // Size and free space are equal here, and adding the smallest margin to this size in
        // signed 64 bits would overflow. A wrapped sum would look as if there were plenty of room.
        QTest::newRow("2^63 - 1 where 2^63 - 1 are free") << false << true << most << most << quint64(most) << -1;
        QTest::newRow("2^63 - 1 onto an empty medium") << true << true << 3 * mb << 4 * mb << quint64(most) << tooLarge;
        // Converted to qint64 this size becomes -1, which would seem to fit on anything, so the
        // comparison has to cope with the full unsigned range.
        QTest::newRow("2^64 - 1 onto an empty medium") << true << true << 3 * mb << 4 * mb
                                                       << std::numeric_limits<quint64>::max() << tooLarge;
        QTest::newRow("2^64 - 1 after a small medium filled") << false << true << 3 * mb << 4 * mb
                                                              << std::numeric_limits<quint64>::max() << -1;
    }
    void failureWithoutACause()
    {
        QFETCH(bool, fresh);
        QFETCH(bool, created);
        QFETCH(qint64, free);
        QFETCH(qint64, capacity);
        QFETCH(quint64, size);
        QFETCH(int, skip);
        // Turns the table's -1 into an unknown value. Zero stays a known value: a medium with 0
        // bytes free is a different case from one that does not tell.
        auto known = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        // The stage that failed is part of the input: a file that was never created points to its
        // name, one that was created failed while its data was written.
        const FailedCopy failure{created ? CopyOutcome::WriteFailed : CopyOutcome::CreateFailed,
                                 size, known(free), known(capacity), fresh};
        const std::optional<CopyOutcome> cause = SkipCause(failure);
        // No cause is mapped back to -1, the table's sign for asking for the next medium.
        QCOMPARE(cause ? int(*cause) : -1, skip);
    }

    void foldersThatCannotBeReadAreNamed_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::addColumn<QString>("fault");
        // Two commands times two faults give four rows, all held to the same expected files and
        // the same report.
        for (bool differential : {false, true}) {
            const char* command = differential ? "differential copy" : "copy";
            QTest::addRow("%s, no read permission", command) << differential << "closed";
            QTest::addRow("%s, moved away after the list was made", command) << differential << "moved";
        }
    }
    void foldersThatCannotBeReadAreNamed()
    {
        QFETCH(bool, differential);
        QFETCH(QString, fault);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/ok.txt"_s, "ok");
        run.writeFile(u"src/lost/x.txt"_s, "x");
        run.writeFile(u"src/later/y.txt"_s, "y");
        // The closing slash matters: the report names the folder with it, and the last check
        // compares the whole text.
        const QByteArray lost = run.path(u"src/lost/"_s);
        // The differential copy needs a picked history. An empty one lists no file as copied
        // before, so both commands are expected to copy the same files.
        const QString empty = QFile::decodeName(run.writeFile(u"logs/empty.log"_s, QByteArray()));
        // The plan is made while the folder is still readable, so the fault strikes between the
        // listing of folders and the copy.
        const RunPlan plan = run.plan();
        if (fault == u"closed"_s)
            QCOMPARE(::chmod(lost.constData(), 0), 0);
        else
            QVERIFY(QDir().rename(QFile::decodeName(lost), run.dir() + u"/elsewhere"_s));
        // Declared outside the block so that the override ends before the permissions are restored
        // and the checks run.
        RunResult result;
        {
            // Mode 0 does not stop a process that may override file permissions, as root may.
            // Without this guard the closed folder could be read and the row would test nothing.
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            result = differential ? run.diff(plan, {empty}) : run.copy(plan);
        }
        ::chmod(lost.constData(), 0755);
        // An unreadable source folder is no fault of the medium, so no exchange may be asked for
        // and the run must go on to the remaining folders.
        QVERIFY(run.host.asked.isEmpty());
        QVERIFY(!result.aborted);
        QCOMPARE(medium.files(), (QStringList{u"later/y.txt"_s, u"ok.txt"_s}));
        // Comparing the complete list also proves that nothing else was reported.
        QCOMPARE(run.told(result), QStringList{kFolderUnreadable + u'\n' + QFile::decodeName(lost)});
    }

    // A folder of the source replaced by a link to a folder outside it while the run goes
    // on: nothing from outside is copied or recorded, and the folder is named as not read.
    void aSourceFolderReplacedByALinkLeadsNowhere_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::addColumn<QByteArray>("trigger"); // replaced before the copy of the first such file
        // ok.txt lies directly in src and is copied before the files of src/a are listed, so this
        // row makes the swap ahead of that listing.
        QTest::newRow("copy, before its files are listed") << false << QByteArray("/src/ok.txt");
        // Matches whichever file of the folder comes first, so the swap happens after the listing
        // but before any of its files is copied.
        QTest::newRow("copy, while its files are copied") << false << QByteArray("/src/a/");
        QTest::newRow("differential copy, while its files are copied") << true << QByteArray("/src/a/");
    }
    void aSourceFolderReplacedByALinkLeadsNowhere()
    {
        QFETCH(bool, differential);
        QFETCH(QByteArray, trigger);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray ok = run.writeFile(u"src/ok.txt"_s, "ok");
        run.writeFile(u"src/a/x1.txt"_s, "x1 inside");
        run.writeFile(u"src/a/x2.txt"_s, "x2 inside");
        const QByteArray later = run.writeFile(u"src/later/y.txt"_s, "y");
        // x1.txt and x2.txt exist on both sides, so a copy that followed the link would succeed
        // with the wrong content. secret.txt exists outside only and would betray a listing made
        // through the link.
        for (const char* name : {"x1.txt", "x2.txt", "secret.txt"})
            run.writeFile(u"outside/"_s + QLatin1String(name), "from outside");
        const QString empty = QFile::decodeName(run.writeFile(u"logs/empty.log"_s, QByteArray()));
        // No closing slash here, since the rename and the new link act on the folder's own name.
        // The slash is added again where the report is compared.
        const QByteArray folder = run.path(u"src/a"_s);
        int replaced = 0;
        // Runs ahead of each file's copy, but the counter lets the swap happen once. The old
        // folder is moved rather than deleted, so its files still exist elsewhere and their
        // absence from the medium is due to the link.
        run.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (replaced || !src.contains(trigger))
                return;
            ++replaced;
            QVERIFY(QDir().rename(QFile::decodeName(folder), run.dir() + u"/moved"_s));
            QCOMPARE(::symlink(run.path(u"outside"_s).constData(), folder.constData()), 0);
        };
        const RunPlan plan = run.plan();
        const RunResult result = differential ? run.diff(plan, {empty}) : run.copy(plan);
        // Without this check a trigger that matched nothing would leave the folder intact and the
        // test would not have exercised the swap.
        QCOMPARE(replaced, 1);
        QVERIFY(run.host.asked.isEmpty());
        QVERIFY(!result.aborted);
        // Neither x1.txt nor x2.txt may appear, not even with the content from outside, while the
        // folder after src/a is still copied.
        QCOMPARE(medium.files(), (QStringList{u"later/y.txt"_s, u"ok.txt"_s}));
        QCOMPARE(run.told(result), QStringList{kFolderUnreadable + u'\n' + QFile::decodeName(folder) + u'/'});
        // The history is compared in order: ok.txt from the top folder comes before later/y.txt.
        if (!differential)
            QCOMPARE(ReadHistoryLines(run.log()), lines({ok, later}));
        // The tally must leave out the files of the replaced folder, although in two of the rows
        // they had already been listed.
        QCOMPARE(result.tally.files, 2);
    }

    // Source and copy both lie deeper than one path string can reach, so an ordinary call with the
    // full path fails with ENAMETOOLONG. The test expects such a file to be copied and recorded
    // like any other, with no message.
    void sourceDeeperThanAPathMayBe()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray top = run.writeFile(u"src/top.txt"_s, "top");
        // A chain of folders longer than a path may be.
        const QByteArray relative = FolderTree(run.path(u"src"_s)).deepFile(22, "deep.txt", "deep");
        QVERIFY(run.path(u"src/"_s).size() + relative.size() > PATH_MAX);
        const RunPlan plan = run.plan();
        // One row for src itself and one for each of the 22 folders below it.
        QCOMPARE(plan.rows.size(), 23);
        const RunResult result = run.copy(plan);
        // History and expected line are both taken before the source is removed, while top.txt
        // still exists.
        const QByteArrayList lines = ReadHistoryLines(run.log());
        const QByteArray topLine = HistoryLineOf(top);
        // Removed ahead of the checks, because a failing check returns at once and would leave the
        // chain behind. rm walks down folder by folder, so the length of the path does not stop
        // it.
        QProcess::execute(u"rm"_s, {u"-rf"_s, run.dir() + u"/src"_s});
        QVERIFY(result.error.isEmpty());
        QCOMPARE(run.told(result), QStringList());
        // One line for top.txt and one for the deep file. The first is compared in full, the
        // second is just counted.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.contains(topLine));
        struct stat st;
        // A plain stat could not take a path of this length.
        QCOMPARE(StatLongPath(medium.path() + '/' + relative + "deep.txt", &st), 0);
        QCOMPARE(st.st_size, 4);
        medium.clear();
    }

    // A folder chain that fits below the source folder but not below the medium's longer
    // mount point: the copy goes folder by folder through their handles.
    void pathsLongerThanAPathMayBeOnTheMedium()
    {
        RunFixture run;
        // The 200 characters of this name make the difference: they push the same chain over the
        // limit on the medium but not in the source.
        TestMedium& medium = run.addMedium(QString(200, u'm'), 4096);
        QByteArray deep = run.path(u"src/"_s);
        QByteArray relative;
        // Twenty folders of 200 letters and a slash make 4020 bytes. With "src/" and "f.txt" that
        // is 4029 of Linux's 4096, which leaves under 70 bytes for the fixture's own folder; a
        // longer temporary path would make mkpath fail.
        for (int i = 0; i < 20; ++i)
            relative += QByteArray(200, char('a' + i)) + '/';
        deep += relative;
        QVERIFY(QDir().mkpath(QFile::decodeName(deep)));
        QFile f(QFile::decodeName(deep + "f.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("deep");
        f.close();
        run.writeFile(u"src/ok.txt"_s, "ok");
        const RunResult result = run.copy(run.plan());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(run.told(result), QStringList());
        QVERIFY(medium.files().contains(u"ok.txt"_s));
        // Confirms the premise: if the path on the medium were short enough, the test would pass
        // without touching the handle-based way.
        QVERIFY((medium.path() + '/' + relative + "f.txt").size() > PATH_MAX);
        struct stat st;
        QCOMPARE(StatLongPath(medium.path() + '/' + relative + "f.txt", &st), 0);
        QCOMPARE(st.st_size, 4);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 2);
        QProcess::execute(u"rm"_s, {u"-rf"_s, run.dir() + u"/src"_s});
        medium.clear();
    }

    // A kill or a power cut in the middle of a file: no cut file carries a name of the user's.
    // Where the medium makes unnamed files nothing is left; else the temporary lies in the
    // dead run's work folder, which the next run removes.
    void aKillInTheMiddleOfAFileLeavesNoCutFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("left"); // the trace left by the killed copy, as a pattern
        QTest::newRow("unnamed temporary (tmpfs)") << int(TestMedium::Tmpfs) << "";
        // Matches for instance ~BRM1A2F/~0012ABC.TMP and ~BRM1A2F/OWNER.BRM. All these names keep
        // to the 8.3 form of FAT.
        QTest::newRow("named temporary (FAT)") << int(TestMedium::Floppy)
                                               << "^~BRM[0-9A-F]{4}/(~[0-9A-F]{7}\\.TMP|OWNER\\.BRM)$";
    }
    void aKillInTheMiddleOfAFileLeavesNoCutFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, left);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, kind == TestMedium::Floppy ? 1440 : 16384, TestMedium::Kind(kind));
        if (!medium.mounted())
            QSKIP("the medium could not be mounted");
        // The file must span several chunks so that a kill after the first one leaves it cut, and
        // must still fit: 1 MiB goes on a 1440 KiB floppy, but not twice.
        const int size = kind == TestMedium::Floppy ? 1 << 20 : 4 << 20;
        const QByteArray big = run.writeFile(u"src/big.bin"_s, Content(size, 1));
        // A separate process is needed because a kill runs no destructors or cleanup. Ending a
        // copy inside the test process could not show what such a death leaves behind.
        QProcess copier;
        copier.start(HelperProgram(u"helper_killcopy"_s),
                     {QFile::decodeName(big), QFile::decodeName(medium.path()), u"big.bin"_s});
        QVERIFY(copier.waitForFinished(10000));
        // Proves that the helper died by a signal; a normal exit would mean the file may have been
        // finished.
        QCOMPARE(copier.exitStatus(), QProcess::CrashExit); // killed after its first chunk
        const QStringList trace = medium.files();
        if (left.isEmpty()) {
            QCOMPARE(trace, QStringList());
        } else {
            QCOMPARE(trace.size(), 2); // the temporary and its work folder's marker
            for (const QString& file : trace)
                QVERIFY2(QRegularExpression(left).match(file).hasMatch(), qPrintable(file));
        }
        // The next run writes the file whole and leaves nothing else.
        const RunResult result = run.copy(run.plan());
        // The same medium is used again without being cleaned, so the run has to clear the dead
        // run's traces itself.
        QCOMPARE(medium.files(), QStringList{u"big.bin"_s});
        QCOMPARE(medium.read(u"big.bin"_s), Content(size, 1));
        QCOMPARE(ReadHistoryLines(run.log()), QByteArrayList{HistoryLineOf(big)});
        // An empty work folder would not show in a list of files, so folders are looked for
        // separately.
        QVERIFY(QDir(QFile::decodeName(medium.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(run.told(result), QStringList());
    }

    void aFileRewrittenDuringItsCopy_data()
    {
        QTest::addColumn<int>("rewrites");
        QTest::newRow("once: copied again") << 1;
        // Far more rewrites than the copy is expected to make attempts, so that each attempt meets
        // a change.
        QTest::newRow("at every attempt: given up") << 100;
    }
    void aFileRewrittenDuringItsCopy()
    {
        QFETCH(int, rewrites);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 16384);
        const QByteArray file = run.writeFile(u"src/doc.bin"_s, QByteArray(3 << 20, 'o'));
        const QByteArray other = run.writeFile(u"src/other.txt"_s, "other");
        int left = rewrites;
        // The counter goes down only when file and position both match, so it counts attempts at
        // doc.bin. At 1 MiB the first 4096 bytes have already been read, and the rewrite changes
        // exactly those: a copy that simply went on would hold the old beginning. With 100
        // rewrites the fills are 'v' (99 % 26 = 21), then 'u' and so on, so consecutive attempts
        // see different bytes.
        run.port.afterChunk = [&](const QByteArray& src, qint64 done) {
            if (src == file && done == (1 << 20) && left-- > 0)
                rewriteInPlace(file, char('a' + left % 26));
        };
        const RunResult result = run.copy(run.plan());
        if (rewrites == 1) {
            QCOMPARE(medium.files(), (QStringList{u"doc.bin"_s, u"other.txt"_s}));
            QCOMPARE(medium.read(u"doc.bin"_s), readFile(file)); // whole, not mixed
            QVERIFY(ReadHistoryLines(run.log()).contains(HistoryLineOf(file)));
            QCOMPARE(run.told(result), QStringList());
        } else {
            // Giving up on one file must leave no partial doc.bin and must not keep other.txt from
            // being copied and recorded.
            QCOMPARE(medium.files(), QStringList{u"other.txt"_s});
            QCOMPARE(ReadHistoryLines(run.log()), QByteArrayList{HistoryLineOf(other)});
            QCOMPARE(run.told(result), QStringList{kChanged + u'\n' + QFile::decodeName(file)});
        }
    }

    void namesAFatMediumRefuses()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        if (!medium.mounted())
            QSKIP("fusefat could not mount the floppy image");
        run.writeFile(u"src/ok.txt"_s, "ok");
        const QByteArray japanese = run.writeFile(u"src/写真.jpg"_s, "jpg");
        // FAT reserves both the star and the question mark.
        const QByteArray reserved = run.writeFile(u"src/a*b?.txt"_s, "star");
        // Here the folder's name is the one refused. The file has a plain name but cannot be
        // placed, so it is the file that must be reported.
        const QByteArray inFolder = run.writeFile(u"src/日記/day.txt"_s, "day");
        // Shows that the run carries on after the refusals.
        run.writeFile(u"src/z/last.txt"_s, "last");
        const RunResult result = run.copy(run.plan());
        QVERIFY(run.host.asked.isEmpty()); // never taken for a full medium
        QVERIFY(!result.aborted);
        QCOMPARE(medium.files(), (QStringList{u"ok.txt"_s, u"z/last.txt"_s}));
        // Both lists are sorted because the test does not care in which order the refused files
        // are named.
        QStringList refused = ReportedUnder(run.told(result), kNameRefused);
        refused.sort();
        QStringList expected{QFile::decodeName(japanese), QFile::decodeName(reserved), QFile::decodeName(inFolder)};
        expected.sort();
        QCOMPARE(refused, expected);
        // All three files share one message under one heading.
        QCOMPARE(run.told(result).size(), 1);
        QCOMPARE(ReadHistoryLines(run.log()).size(), 2);
    }

    void aFileMadeThisRunIsNotReplacedUnderAnotherName()
    {
        // A FAT medium answers to a file's short name and to its name with a trailing dot;
        // a hard link stands in for such an alias: the same file under another name.
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "made first");
        run.writeFile(u"src/b/b.txt"_s, "second");
        const QString root = QFile::decodeName(medium.path());
        // An empty b/b.txt is put there before the run, so the copy finds the name taken and asks
        // for the first time.
        QDir().mkpath(root + u"/b"_s);
        QFile there(root + u"/b/b.txt"_s);
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
        Shelf shelf;
        // b.txt is there already: the next medium is asked for. The user leaves the medium
        // in, and meanwhile b.txt has become another name of a.txt, made by this run.
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            // The old file has to go first, since link() fails on a name that exists. Afterwards
            // both names lead to the file with "made first", and replacing b/b.txt would touch
            // something this run has just made.
            QVERIFY(QFile::remove(root + u"/b/b.txt"_s));
            QCOMPARE(::link(QFile::encodeName(root + u"/a.txt"_s).constData(),
                            QFile::encodeName(root + u"/b/b.txt"_s).constData()),
                     0);
        });
        // The second question is answered by really changing the medium: the first one's files go
        // to the shelf and b.txt can land on an empty one.
        run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) { TakeMedium(medium, shelf); });
        run.copy(run.plan(false));
        TakeMedium(medium, shelf);
        // Once for the b.txt that was there beforehand, once for the alias. A single question
        // would mean that the alias had been overwritten.
        QCOMPARE(run.host.asked.size(), 2);
        QCOMPARE(shelf.size(), 2);
        QCOMPARE(shelf.first().value(u"a.txt"_s), QByteArray("made first"));
        QCOMPARE(shelf.last().value(u"b/b.txt"_s), QByteArray("second"));
    }

    void anotherCaseIsAnotherFileWhereTheMediumTellsCaseApart()
    {
        // An old a.txt from an earlier run: the next medium is asked for, the user leaves
        // this one in, and the old file is replaced, though this run made A.txt.
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/A.txt"_s, "upper");
        run.writeFile(u"src/a.txt"_s, "lower");
        QVERIFY(medium.write(u"a.txt"_s, "old"));
        // One answer is enough: A.txt clashes with nothing here, so just the old a.txt leads to a
        // question.
        run.host.answer(ExchangeAnswer::OK);
        const RunResult result = run.copy(run.plan());
        QCOMPARE(run.host.askedCauses(), QStringList{u"ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: a.txt"_s});
        QVERIFY(!result.aborted);
        // Both must exist with their own content. Treating the names as one would have lost a file
        // or refused to replace the old one.
        QCOMPARE(medium.read(u"A.txt"_s), QByteArray("upper"));
        QCOMPARE(medium.read(u"a.txt"_s), QByteArray("lower"));
        QCOMPARE(ReadHistoryLines(run.log()).size(), 2);
    }

    void linksOnTheMediumLeadNowhere_data()
    {
        QTest::addColumn<QString>("link");   // made a link on the medium, to a folder outside
        QTest::addColumn<QString>("folder"); // made a real folder on the medium first
        // Each row would do different harm if the link were followed: a new folder b would appear
        // outside here, while the two rows below would overwrite the outside x.txt.
        QTest::newRow("first folder of the path") << "a" << "";
        QTest::newRow("folder in the middle of the path") << "a/b" << "a";
        QTest::newRow("the file itself") << "a/b/x.txt" << "a/b";
    }
    void linksOnTheMediumLeadNowhere()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray x = run.writeFile(u"src/a/b/x.txt"_s, "new");
        const QByteArray top = run.writeFile(u"src/top.txt"_s, "top");
        // A medium prepared by someone else.
        const QString outside = run.dir() + u"/outside"_s;
        QDir().mkpath(outside);
        // Bears the same name as the source file, so a copy that went through a link to the folder
        // would hit it.
        QFile victim(outside + u"/x.txt"_s);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        const QString root = QFile::decodeName(medium.path());
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(root + u'/' + folder));
        // The row whose link ends in .txt points at the outside file, the others at the outside
        // folder.
        const bool toFile = link.endsWith(u".txt"_s);
        QVERIFY(QFile::link(toFile ? outside + u"/x.txt"_s : outside, root + u'/' + link));
        // Queued in each row but used just where the link is the file itself; the folder rows
        // check below that nothing was asked.
        run.host.answer(ExchangeAnswer::OK); // the file itself is there: replaced
        const RunPlan plan = run.plan();
        const RunResult result = run.copy(plan);
        // Catches anything created outside, while the content check further down catches an
        // overwrite of the file already there.
        QCOMPARE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"x.txt"_s});
        QCOMPARE(medium.read(u"top.txt"_s), QByteArray("top"));
        QFile check(outside + u"/x.txt"_s);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep me"));
        if (toFile) {
            // The link itself was replaced by the file.
            QCOMPARE(run.host.askedCauses(), QStringList{u"ﾒﾃﾞｨｱに同じ名前のﾌｧｲﾙがあります: x.txt"_s});
            QVERIFY(!QFileInfo(root + u"/a/b/x.txt"_s).isSymLink());
            QCOMPARE(medium.read(u"a/b/x.txt"_s), QByteArray("new"));
            QCOMPARE(run.told(result), QStringList());
        } else {
            QVERIFY(run.host.asked.isEmpty());
            // Named for what it is: the folder leads off the medium.
            QCOMPARE(run.told(result), QStringList{kFolderOffMedium + u'\n' + QFile::decodeName(x)});
            QCOMPARE(ReadHistoryLines(run.log()), QByteArrayList{HistoryLineOf(top)});
        }
    }

    // Another file system mounted on a folder of the medium is not the medium: nothing goes
    // there, and the files are named for it; the rest lands.
    void aFileSystemMountedOnAFolderOfTheMedium_data()
    {
        QTest::addColumn<QString>("mounted"); // the folder of the medium another is mounted on
        QTest::newRow("the first folder of the path") << u"a"_s;
        QTest::newRow("a folder in the middle") << u"a/b"_s;
    }
    void aFileSystemMountedOnAFolderOfTheMedium()
    {
        QFETCH(QString, mounted);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        const QByteArray x = run.writeFile(u"src/a/b/x.txt"_s, "new");
        const QByteArray top = run.writeFile(u"src/top.txt"_s, "top");
        // Mounted over a folder of the medium, so it has to come after the medium. Being declared
        // after the fixture, it is also destroyed before it, and the inner mount goes before the
        // outer one.
        TestMedium other(QFile::decodeName(medium.path()) + u'/' + mounted, 256);
        QVERIFY(other.mounted());
        const RunResult result = run.copy(run.plan());
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(other.files(), QStringList());
        QCOMPARE(medium.read(u"top.txt"_s), QByteArray("top"));
        // A foreign mount is reported under the same heading as a link, since in both cases the
        // folder leads off the medium.
        QCOMPARE(run.told(result), QStringList{kFolderOffMedium + u'\n' + QFile::decodeName(x)});
        QCOMPARE(ReadHistoryLines(run.log()), QByteArrayList{HistoryLineOf(top)});
    }

    // A picked history file that is a FIFO is refused, not waited on.
    void pickedHistoryFileThatIsAFifo()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        const QByteArray fifo = run.path(u"logs/fifo.log"_s);
        // Opening a FIFO for reading blocks until someone opens it for writing, so a careless open
        // would hang the run for good.
        QCOMPARE(mkfifo(fifo.constData(), 0644), 0);
        RunResult result;
        {
            // Lives just as long as the run, so that a blocked open shows up as a failed check
            // instead of a test that never ends.
            FifoWatchdog watchdog(QFile::decodeName(fifo));
            result = run.diff(run.plan(false), {QFile::decodeName(fifo)});
            QVERIFY2(!watchdog.fired(), "the differential copy blocked opening the FIFO");
        }
        QVERIFY2(result.error.contains(QFile::decodeName(fifo)), qPrintable(result.error));
        // The bad history stops the run as a whole: even a.txt, which has nothing wrong with it,
        // is not copied.
        QVERIFY(medium.files().isEmpty());
        QVERIFY(run.host.asked.isEmpty());
    }

    void aFailedFlush_data()
    {
        QTest::addColumn<bool>("nextMedium"); // else the user aborts at the exchange
        QTest::newRow("the next medium takes the files") << true;
        QTest::newRow("aborted at the exchange") << false;
    }
    void aFailedFlush()
    {
        QFETCH(bool, nextMedium);
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QTemporaryDir place; // outlives the fixture, which unmounts the medium
        RunFixture run;
        // The medium is made apart from the fixture and then moved into it, so that it can be
        // checked before addMedium takes it over.
        auto made = TestMedium::Failing(place.path() + u"/failing"_s, 16384, 512);
        QVERIFY(made);
        TestMedium& failing = run.addMedium(std::move(made));
        QVERIFY(failing.mounted());
        // Below the size written past the page cache: the medium fails only when flushed.
        const QByteArray big = run.writeFile(u"src/big.bin"_s, Content(900 << 10, 4));
        const QByteArray small = run.writeFile(u"src/small.txt"_s, "small");
        // Mounted from the start but away from the chosen drive. The exchange below merely points
        // the drive at it.
        TestMedium good(run.dir() + u"/media/good"_s, 8192);
        const RunPlan plan = run.plan();
        if (nextMedium) {
            run.host.answer(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
                // Plays the user's part: the drive's source now answers with the good medium's
                // mount point and device, as if another medium had been put in.
                run.system.remount(plan.drive.source, good.path(), good.device());
            });
        } else {
            run.host.answer(ExchangeAnswer::Abort);
        }
        const RunResult result = run.copy(plan);
        // Two files were written but one question is expected: the flush fails for the medium as a
        // whole, not file by file.
        QCOMPARE(run.host.askedTexts(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(run.host.askedCauses(), QStringList{u"ﾒﾃﾞｨｱに書き込めませんでした"_s});
        QCOMPARE(run.host.unexpected, 0);
        if (nextMedium) {
            QVERIFY(!result.aborted);
            // Both files must be copied again, because nothing handed to the failed medium counts
            // as stored.
            QCOMPARE(good.files(), (QStringList{u"big.bin"_s, u"small.txt"_s}));
            QCOMPARE(good.read(u"big.bin"_s), Content(900 << 10, 4));
            QByteArrayList lines = ReadHistoryLines(run.log());
            std::sort(lines.begin(), lines.end());
            QByteArrayList expected{HistoryLineOf(big), HistoryLineOf(small)};
            std::sort(expected.begin(), expected.end());
            QCOMPARE(lines, expected);
            QCOMPARE(run.told(result), QStringList());
            QCOMPARE(run.host.media.size(), 1); // the chosen drive followed the good medium
            QCOMPARE(run.host.media.last().mountPoint, good.path());
            // The row turns Done once and has no Done from the first medium, so its state waits
            // for the flush.
            QCOMPARE(run.host.rows, (QList<std::pair<int, RowState>>{{0, RowState::Copying}, {0, RowState::Done}}));
        } else {
            QVERIFY(result.aborted);
            // Both files count as not written, although their writes raised no error before the
            // flush.
            QStringList lost = ReportedUnder(run.told(result), kNotWritten);
            lost.sort();
            QCOMPARE(lost, (QStringList{QFile::decodeName(big), QFile::decodeName(small)}));
            // A history entry would claim that a medium holds the file; as none does, not even the
            // history file may exist.
            QVERIFY(!QFile::exists(run.log()));
            // No medium holds the row's files: it is checked again, never done.
            QCOMPARE(run.host.rows, (QList<std::pair<int, RowState>>{{0, RowState::Copying}, {0, RowState::Unfinished}}));
        }
    }

    void masksSelectStarNamesAndNamesWithoutExtension()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        for (const char* name : {"*draft*.txt", "notes.txt", "README", "image.png", "a*b"})
            run.writeFile(u"src/"_s + QLatin1String(name), name);
        RunPlan plan = run.plan();
        // The first mask takes *draft*.txt and notes.txt, the second the names without an
        // extension, README and a*b. image.png fits neither, which leaves four of the five. The
        // stars in the file names are ordinary characters and must not act as wildcards.
        plan.masks = {u"*.txt"_s, u"*."_s};
        const RunResult result = run.copy(plan);
        QCOMPARE(medium.files(), (QStringList{u"*draft*.txt"_s, u"README"_s, u"a*b"_s, u"notes.txt"_s}));
        QCOMPARE(ReadHistoryLines(run.log()).size(), 4);
        QCOMPARE(result.tally.files, 4);
    }

    void aNameWithALineBreakIsCopiedButNotRecorded()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        // The history holds one entry per line, so this name would split its entry in two. The
        // file is therefore copied but left out of the history, and the report has to say so.
        const QByteArray odd = run.writeFile(u"src/two\nlines.txt"_s, "odd");
        const QByteArray plain = run.writeFile(u"src/plain.txt"_s, "plain");
        const RunResult result = run.copy(run.plan());
        QCOMPARE(medium.read(u"two\nlines.txt"_s), QByteArray("odd"));
        QCOMPARE(ReadHistoryLines(run.log()), QByteArrayList{HistoryLineOf(plain)});
        QCOMPARE(run.told(result).size(), 1);
        // Looks for heading and path inside the message, so further text around them is allowed.
        QVERIFY(run.told(result).first().contains(kNotRecorded + u'\n' + QFile::decodeName(odd)));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included at
// the end, after the class.
BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, MediaSafetyTest)
#include "tst_mediasafety.moc"
