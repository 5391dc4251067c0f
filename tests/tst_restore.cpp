// The restore of a run from its media: any order of the media, from the PC's record or from
// the catalogues alone, files already there, a file the medium damaged, a stop and a kill
// part way, and names that would lead out of the destination.
#include "engine/MediaRecord.h"
#include "engine/MediumCatalogue.h"
#include "engine/MediumListing.h"
#include "engine/Restore.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "winglue/ContentHash.h"
#include "winglue/LinuxPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Tests that need a catalogue's name build it again from this start. A second run made with
// another start, as in anyOrderOfMedia, counts as a different run.
constexpr qint64 kRunStart = 1798200000;

// Wanted stays true, so no restore here ends through its host. The test of a stop uses
// ProofProgress instead.
class QuietHost : public JobHost {
public:
    bool Wanted() override { return true; }
    void ShowStatus(const QString&) override {}
};

// Random content makes two files with the same bytes practically impossible. A mixed-up file
// therefore fails its comparison, and a file can be found in a device image by its first bytes.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), n / 4);
    return bytes;
}

// Writes Bytes to Relative below Root (byte paths: names need not be UTF-8), its folders made.
bool put(const QByteArray& root, const QByteArray& relative, const QByteArray& bytes)
{
    // For "m1/a/b/x" the loop makes m1, m1/a and m1/a/b and leaves x to the open below. A failed
    // mkdir is ignored because the folder may exist from an earlier file; a folder really missing
    // makes the open fail. Root itself is not made here.
    const QByteArrayList parts = relative.split('/');
    QByteArray path = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += '/' + parts[i];
        (void)::mkdir(path.constData(), 0777);
    }
    path += '/' + parts.last();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A short write counts as a failure, so a full medium cannot leave a cut file that a test
    // takes for whole.
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The close stands before the test of written, so the descriptor is closed after a failed
    // write too, and an error reported only at close still makes the result false.
    return fd >= 0 && ::close(fd) == 0 && written;
}

// An absent file gives nullopt and an empty one gives an empty array. Tests rely on this to tell
// "no name in the destination" from "a name with the wrong bytes".
std::optional<QByteArray> get(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray all;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, got);
    ::close(fd);
    return all;
}

// Whole seconds, of the name itself and not of a link's target. A missing file gives -1, which no
// time used in these tests equals.
qint64 mtimeOf(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The relative path holds below the medium's root and below the destination alike. In makeRun,
// lastWrite goes into the catalogue and the record but is not set on the medium's file, so a
// restored file can have that time only from one of those two.
struct RunFile {
    QByteArray relative;
    QByteArray bytes;
    qint64 lastWrite = 0;
};

// A run over media: the files of each medium on it, with the catalogue of the run, and the
// PC's record of the run.
struct MediaRun {
    // Medium number m stands at index m - 1, here and in files.
    std::vector<std::unique_ptr<TestMedium>> media;
    QList<QList<RunFile>> files; // per medium
    // Path of the record's file. Tests that play the loss of the PC remove this file and go on
    // with the catalogues.
    QString record;
};

// Percent encoding turns names into plain ASCII without loss, so names that are no UTF-8 can be
// compared and printed: "\xff\xfe name.dat" becomes "%FF%FE%20name.dat". The slash is kept for
// reading. Sorting makes the order in which files were found irrelevant.
QStringList sorted(QByteArrayList names)
{
    QStringList out;
    for (const QByteArray& n : names)
        out << QString::fromLatin1(n.toPercentEncoding("/"));
    out.sort();
    return out;
}

// Tests that start this as a process judge it by its exit status, its output and the files it
// leaves.
QString program()
{
    return TestHelper(u"../brindlemar"_s);
}
}

// The tests share only the temporary folder and the counter, and take new paths from them, so a
// test or data row does not depend on what an earlier one left. Some drive Restore or RestoreFiles
// directly, others run the program itself.
class RestoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Only ever counted up, by fresh, makeRun and namesLeadingOutAreRefused, so a path is not used
    // twice within the shared folder.
    int m_made = 0;

    // Gives a path and makes nothing there: a test that needs the folder beforehand has to make
    // it. With the counter at 6, "dest" becomes "dest7".
    QByteArray fresh(const QString& what) { return QFile::encodeName(m_dir.filePath(what + QString::number(++m_made))); }

    // Three media (tmpfs, or Kind), names with blanks, a backslash and bytes that are no UTF-8.
    MediaRun makeRun(qint64 startUtc = kRunStart, TestMedium::Kind kind = TestMedium::Tmpfs, int perMedium = 3,
                     qsizetype bytes = 64 * 1024)
    {
        MediaRun run;
        const QString records = m_dir.filePath(u"records%1"_s.arg(++m_made));
        MediaRecord record = MediaRecord::Open(records, RecordKind::Copy, startUtc);
        // With the default of three files per medium only the first three names are used, and
        // these are the difficult ones. The blank after \xfe also ends the escape; a hex digit in
        // its place would be read as part of it.
        const QList<QByteArray> names{"with blank.txt", "a/back\\slash.bin", "a/b/\xff\xfe name.dat", "top.jpg",
                                      "a/more.bin"};
        for (int m = 1; m <= 3; ++m) {
            // Each file is counted with 8 KiB extra, a quarter is added to the sum, and 4096 KiB
            // come on top. By default that is 4096 + 3 * 72 * 5 / 4 = 4366 KiB. The product is
            // taken before the division, so little is lost to rounding.
            const qint64 sizeKiB = 4096 + perMedium * (bytes / 1024 + 8) * 5 / 4;
            auto medium = std::make_unique<TestMedium>(m_dir.filePath(u"m%1"_s.arg(++m_made)), sizeKiB, kind);
            RemovableDrive drive;
            drive.label = u"STICK%1"_s.arg(m);
            // The start is part of the UUID, while the labels are the same in every run made here.
            // Media of two runs therefore share the label STICK1 but not the UUID.
            drive.uuid = u"UUID-%1-%2"_s.arg(startUtc).arg(m);
            record.MediumStarted(m, drive);
            Catalogue catalogue{RecordKind::Copy, startUtc, "/home/u/src", m, drive.label, drive.uuid, {}};
            QList<RunFile> files;
            for (int i = 0; i < perMedium; ++i) {
                // The folder m1, m2 or m3 keeps equal names on different media apart. Past the
                // fifth file the index is appended, so i = 5 gives "with blank.txt5" and not a
                // second "with blank.txt".
                const QByteArray name = "m" + QByteArray::number(m) + "/" + names[i % names.size()]
                    + (i >= names.size() ? QByteArray::number(i) : QByteArray());
                // Size and time differ from file to file, so a mix-up shows there too. Medium 2
                // with i = 1 gives 65536 + 201 = 65737 bytes and the time 1600002001.
                const RunFile file{name, randomBytes(bytes + m * 100 + i), 1600000000 + m * 1000 + i};
                if (!put(medium->path(), name, file.bytes))
                    qFatal("the medium did not take %s", name.constData());
                // Catalogue and record get the same name, size and time, so a restore from either
                // can be held to the same expectation. The hash is passed to the catalogue only.
                catalogue.files.append({name, quint64(file.bytes.size()), file.lastWrite, Sha256Of(file.bytes)});
                record.FileCopied(m, name, {0, quint64(file.bytes.size()), file.lastWrite}, true);
                files.append(file);
            }
            if (!put(medium->path(), CatalogueName(RecordKind::Copy, startUtc, m), FormatCatalogue(catalogue)))
                qFatal("the medium did not take its catalogue");
            run.media.push_back(std::move(medium));
            run.files.append(files);
        }
        // The run is ended and flushed before its path is handed out, because the tests read the
        // record back from the file.
        record.Ended(startUtc + 100);
        (void)record.Flush();
        run.record = record.fileName();
        return run;
    }

    // Every file of the media given is in Destination, byte for byte, with its time, and
    // nothing else is.
    static void verifyTree(const MediaRun& run, const QByteArray& destination, QList<int> given)
    {
        // Given holds medium numbers counted from 1. A QCOMPARE that fails here leaves only this
        // function: the test is marked as failed, but its caller goes on.
        QByteArrayList expected;
        for (int m : given)
            for (const RunFile& f : run.files[m - 1]) {
                expected << f.relative;
                const QByteArray path = destination + '/' + f.relative;
                QCOMPARE(get(path), std::optional(f.bytes));
                QCOMPARE(mtimeOf(path), f.lastWrite);
            }
        QCOMPARE(sorted(FilesOnMedium(destination)), sorted(expected));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the test functions of the class, so none of them has to
        // ask again.
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        QVERIFY(m_dir.isValid());
    }
    // Names that are no UTF-8 are beyond QTemporaryDir.
    void cleanupTestCase() { QVERIFY(RunSystemTool(u"rm"_s, {u"-rf"_s, m_dir.path()})); }

    // A real run over several media, verified or not, then the PC is lost: each medium's
    // catalogue tells what it holds, the checksum tool and the check pass on each, and the
    // media put in from the last to the first bring back the source folder, every file byte
    // for byte with its time.
    void aRunsMediaBringItBack_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("not verified") << false;
        QTest::newRow("verified") << true;
    }
    void aRunsMediaBringItBack()
    {
        QFETCH(bool, verify);
        RunFixture run;
        // The ten files written below come to 3,045,000 bytes, chosen so that the run has to ask
        // for further media. The check on kept.size() makes sure that it really did.
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        QList<RunFile> sources;
        for (int i = 0; i < 10; ++i) {
            const QString relative = u"%1/file %2.bin"_s.arg(i % 3 ? u"a/b"_s : u"c"_s).arg(i);
            const QByteArray path = run.writeFile(u"src/"_s + relative, randomBytes(300'000 + i * 1000));
            const qint64 time = 1600000000 + i * 77;
            // Access and write time are both set, with no nanoseconds, so the comparison in whole
            // seconds is exact. Steps of 77 seconds give each file a time of its own.
            const struct timespec times[2] = {{time, 0}, {time, 0}};
            QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
            sources.append({QFile::encodeName(relative), *get(path), time});
        }
        // Each medium is kept aside as the run left it when the next one is asked for.
        QList<QByteArray> kept;
        // One TestMedium plays all the media of the run: its content is copied aside, then it is
        // emptied and serves as the next one. The -a keeps the times. The new path does not exist
        // yet, so cp makes it as the copy of the root and not as a folder within another.
        const auto keep = [&] {
            kept.append(fresh(u"medium"_s));
            QVERIFY(RunSystemTool(u"cp"_s, {u"-a"_s, QFile::decodeName(medium.path()) + u"/."_s,
                                            QFile::decodeName(kept.last())}));
            medium.clear();
        };
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) { keep(); });
        RunPlan plan = run.plan();
        plan.verify = verify;
        const RunResult result = run.copy(plan);
        QVERIFY(!result.aborted);
        // No exchange follows the last medium, so the callback has not kept it. Without this call
        // the newest files would be missing from the restore.
        keep();
        QVERIFY2(kept.size() >= 3, qPrintable(u"the files span three media at least, not %1"_s.arg(kept.size())));
        QVERIFY(QDir(run.recordFolder()).removeRecursively()); // the PC is gone

        for (const QByteArray& root : std::as_const(kept)) {
            const MediumListing listing = ListMedium(root, {}, {});
            QCOMPARE(listing.runs.size(), 1);
            QVERIFY(!listing.runs.first().catalogue.isEmpty());
            QProcess tool;
            tool.setWorkingDirectory(QFile::decodeName(root));
            // Paths in the catalogue are relative to the medium's root, so the tool has to run
            // there. With --strict a badly formed line also gives a non-zero status, which proves
            // that the catalogue as a whole is in the tool's format.
            tool.start(u"sha256sum"_s, {u"-c"_s, u"--strict"_s, QFile::decodeName(listing.runs.first().catalogue)});
            QVERIFY(tool.waitForFinished());
            QCOMPARE(tool.exitCode(), 0);
            QProcess check;
            check.start(program(), {u"--check"_s, QFile::decodeName(root)});
            QVERIFY(check.waitForFinished());
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }

        LinuxPort port;
        QuietHost host;
        const QByteArray destination = fresh(u"dest"_s);
        const MediumListing last = ListMedium(kept.last(), {}, {});
        // The set starts from the catalogue of the last medium alone. The earlier media have to be
        // recognised as parts of the same run when they are put in.
        Restore restore(SetOfMedium(last.runs.first()), destination);
        for (qsizetype m = kept.size() - 1; m >= 0; --m)
            QCOMPARE(restore.TakeMedium(port, kept[m], {}, host), Restore::Took::Taken);
        QCOMPARE(RestoreExitStatus(restore.Report()), 0);
        QByteArrayList expected;
        for (const RunFile& f : std::as_const(sources)) {
            expected << f.relative;
            const QByteArray path = destination + '/' + f.relative;
            QCOMPARE(get(path), std::optional(f.bytes));
            QCOMPARE(mtimeOf(path), f.lastWrite);
        }
        QCOMPARE(sorted(FilesOnMedium(destination)), sorted(expected));
    }

    // The media put in, in each order, from the PC's record (which names all three at once)
    // or from the catalogues alone (each medium of the run known once it is put in); a medium
    // of another run and one put in twice are told for what they are.
    void anyOrderOfMedia_data()
    {
        // Four orders from two sources make eight rows. {2, 1} leaves medium 3 out: from the
        // record this is noticed and gives status 1, from the catalogues nothing tells of a third
        // medium and the status is 0.
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<bool>("fromRecord");
        for (bool fromRecord : {true, false})
            for (const QList<int>& order : QList<QList<int>>{{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {2, 1}})
                QTest::addRow("%s, %s", fromRecord ? "record" : "catalogues",
                              qPrintable(QString::number(order.value(0)) + QString::number(order.value(1))
                                         + (order.size() > 2 ? QString::number(order[2]) : QString())))
                    << order << fromRecord;
    }
    void anyOrderOfMedia()
    {
        QFETCH(QList<int>, order);
        QFETCH(bool, fromRecord);
        LinuxPort port;
        QuietHost host;
        const MediaRun run = makeRun();
        // The same file names and labels as the first run, with other bytes, another start and
        // other UUIDs. Taking one of its files by mistake would show in verifyTree.
        const MediaRun other = makeRun(kRunStart + 5000);
        const QByteArray destination = fresh(u"dest"_s);

        std::optional<RestoreSet> set;
        if (fromRecord) {
            set = SetOfRecordedRun(run.record);
        } else {
            QVERIFY(QFile::remove(run.record)); // the PC is gone
            // The medium that is put in first is also the one whose catalogue starts the set, as
            // it would be for a user who has nothing but the media.
            const MediumListing listing = ListMedium(run.media[order[0] - 1]->path(), {}, {});
            QCOMPARE(listing.runs.size(), 1);
            set = SetOfMedium(listing.runs.first());
        }
        // Checked before the set is dereferenced below, since a record that cannot be read may
        // give no set.
        QVERIFY(set);
        Restore restore(*set, destination);
        QCOMPARE(restore.Needed().size(), fromRecord ? 3 : 1);
        // Ten characters are exactly "1枚目 STICK1": three for the number and its counter, a blank,
        // and six for the label. Whatever follows the label is left open.
        if (fromRecord)
            QCOMPARE(MediumWords(restore.Needed().first()).left(10), u"1枚目 STICK1"_s);

        // Put in before any right medium, to show that a wrong one neither ends the restore nor
        // changes what it takes afterwards.
        QCOMPARE(restore.TakeMedium(port, other.media[0]->path(), {}, host), Restore::Took::OtherRun);
        for (int m : order)
            QCOMPARE(restore.TakeMedium(port, run.media[m - 1]->path(), {}, host), Restore::Took::Taken);
        QCOMPARE(restore.TakeMedium(port, run.media[order[0] - 1]->path(), {}, host), Restore::Took::AlreadyGiven);
        verifyTree(run, destination, order);

        const RestoreReport report = restore.Report();
        qsizetype restored = 0;
        for (int m : order)
            restored += run.files[m - 1].size();
        // Three files per medium make nine, or six for the order {2, 1}. The medium put in twice
        // must not be counted again.
        QCOMPARE(report.restored.size(), restored);
        if (order.size() == 3 || !fromRecord) {
            QVERIFY(report.notGiven.isEmpty());
            QCOMPARE(RestoreExitStatus(report), 0);
        } else {
            // The record knows of the third medium: it was not given, nor its files.
            QCOMPARE(report.notGiven.size(), 1);
            QCOMPARE(report.notGiven.first().number, 3);
            QCOMPARE(report.onNoMedium.size(), run.files[2].size());
            QVERIFY(RestoreReportText(report).contains(u"3枚目 STICK3"_s));
            QCOMPARE(RestoreExitStatus(report), 1);
        }
    }

    // A file of its name already in the destination: with the same bytes it is left as it
    // is; with other bytes it is never replaced, but named.
    void filesAlreadyThere_data()
    {
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("the same bytes") << true;
        QTest::newRow("other bytes") << false;
    }
    void filesAlreadyThere()
    {
        QFETCH(bool, sameBytes);
        LinuxPort port;
        QuietHost host;
        const MediaRun run = makeRun();
        const QByteArray destination = fresh(u"dest"_s);
        const RunFile& file = run.files[0][1];
        // The other bytes have the same length, so the size cannot tell the two files apart; the
        // content has to. In both rows the file's time is that of its writing here and not the
        // recorded one, so equal bytes count as already there in spite of another time.
        const QByteArray there = sameBytes ? file.bytes : randomBytes(file.bytes.size());
        // Needed because put makes folders below its root but not the root.
        QVERIFY(::mkdir(destination.constData(), 0777) == 0);
        QVERIFY(put(destination, file.relative, there));
        struct stat before;
        QVERIFY(::stat((destination + '/' + file.relative).constData(), &before) == 0);

        // The 1 limits the set to medium 1. With the whole run, media 2 and 3 would count as not
        // given and the status could not be 0.
        Restore restore(*SetOfRecordedRun(run.record, 1), destination);
        QCOMPARE(restore.TakeMedium(port, run.media[0]->path(), {}, host), Restore::Took::Taken);
        const RestoreReport report = restore.Report();
        struct stat after;
        QVERIFY(::stat((destination + '/' + file.relative).constData(), &after) == 0);
        // An unchanged inode proves that the file was not exchanged for a new one. Equal content
        // alone would not show this in the row with the same bytes.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(get(destination + '/' + file.relative), std::optional(there));
        QCOMPARE(report.restored.size(), run.files[0].size() - 1);
        QCOMPARE(report.alreadyThere, sameBytes ? QByteArrayList{file.relative} : QByteArrayList{});
        QCOMPARE(report.otherThere, sameBytes ? QByteArrayList{} : QByteArrayList{file.relative});
        QCOMPARE(RestoreExitStatus(report), sameBytes ? 0 : 1);
        if (!sameBytes)
            QVERIFY(RestoreReportText(report).contains(QString::fromLocal8Bit(file.relative)));
    }

    // One byte of one file changed on the device: the restore names it and gives it no name
    // in the destination (nor leaves its temporary); the rest comes back.
    void aDamagedFileGetsNoName()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        LinuxPort port;
        QuietHost host;
        // A medium with an image file behind it is needed, so that a byte can be changed beneath
        // the mounted file system.
        const MediaRun run = makeRun(kRunStart, TestMedium::Ext2, 3, 256 * 1024);
        const RunFile& file = run.files[1][2];
        ::sync();
        // The sync above brings the files from the cache down to the image. Without it the search
        // below might not find them.
        QFile image(QFile::decodeName(run.media[1]->image()));
        QVERIFY(image.open(QIODevice::ReadWrite));
        const qsizetype at = image.readAll().indexOf(file.bytes.left(4096));
        // The search leaves the position at the end of the image, hence the seek. Offset 77 lies
        // within the 4096 bytes that were matched, so the changed byte surely belongs to this
        // file.
        QVERIFY(at >= 0 && image.seek(at + 77));
        // Flipping the lowest bit always gives a different byte, 0x41 becoming 0x40 for example.
        // Size and time stay as they were, so only the content gives the damage away. The mounted
        // file system is not told of the change; a read served from its cache would still return
        // the old byte.
        const char flipped = char(file.bytes[77] ^ 1);
        QVERIFY(image.write(&flipped, 1) == 1 && image.flush());
        image.close();

        const QByteArray destination = fresh(u"dest"_s);
        Restore restore(*SetOfRecordedRun(run.record), destination);
        for (int m : {1, 2, 3})
            QCOMPARE(restore.TakeMedium(port, run.media[m - 1]->path(), {}, host), Restore::Took::Taken);
        const RestoreReport report = restore.Report();
        QCOMPARE(report.damaged, QByteArrayList{file.relative});
        QVERIFY(RestoreReportText(report).contains(QString::fromLocal8Bit(file.relative)));
        QCOMPARE(RestoreExitStatus(report), 1);
        QVERIFY(!QFileInfo::exists(QFile::decodeName(destination + '/' + file.relative)));
        QByteArrayList whole;
        for (const QList<RunFile>& files : run.files)
            for (const RunFile& f : files)
                if (f.relative != file.relative)
                    whole << f.relative;
        // Compares the whole tree, so a temporary left behind fails the test just as a missing
        // file does.
        QCOMPARE(sorted(FilesOnMedium(destination)), sorted(whole));
    }

    // Stopped part way, a restore leaves no file cut under its name; started again, it takes
    // only what is not there whole yet.
    void aStopAndAStartAgain()
    {
        LinuxPort port;
        QuietHost host;
        const MediaRun run = makeRun(kRunStart, TestMedium::Tmpfs, 24, 512 * 1024);
        const QByteArray destination = fresh(u"dest"_s);
        // Built by hand because RestoreFiles is called directly here, which gives the test hold of
        // the progress object that Restore would not hand out through TakeMedium.
        QList<ListedFile> files;
        for (const RunFile& f : run.files[0])
            files.append({f.relative, quint64(f.bytes.size()), f.lastWrite, Sha256Of(f.bytes)});

        ProofProgress progress;
        // Waits until 1,572,864 bytes are counted, the size of about three of the 24 files, and
        // then asks for the stop. The thread uses progress by reference, so it is joined before
        // the test goes on.
        std::thread stopper([&progress] {
            while (progress.bytes < 3 * 512 * 1024)
                std::this_thread::yield();
            progress.stop = true;
        });
        const std::vector<RestoreOutcome> first = RestoreFiles(run.media[0]->path(), files, destination, progress);
        stopper.join();
        qsizetype done = 0;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const std::optional<QByteArray> there = get(destination + '/' + files[i].relative);
            // Outcome and presence have to agree in both directions: a restored file is there, and
            // a file with any other outcome has no name.
            QCOMPARE(first[size_t(i)] == RestoreOutcome::Restored, there.has_value());
            if (there)
                QCOMPARE(*there, run.files[0][i].bytes);
            done += there ? 1 : 0;
        }
        // Guards the test itself. Had the stop come too late, the second restore would find
        // everything in place and prove nothing.
        QVERIFY(done < files.size());

        Restore again(*SetOfRecordedRun(run.record, 1), destination);
        again.TakeMedium(port, run.media[0]->path(), {}, host);
        const RestoreReport report = again.Report();
        // Files finished before the stop count as already there and the others as restored, so the
        // two add up to 24 and none is written twice.
        QCOMPARE(report.alreadyThere.size(), done);
        QCOMPARE(report.restored.size(), files.size() - done);
        QCOMPARE(RestoreExitStatus(report), 0);
        verifyTree(run, destination, {1});
    }

    // `brindlemar --restore` killed part way, then run again: no file is cut under its name,
    // and the second run completes the restore.
    void killedPartWayAndRunAgain()
    {
        // Forty files of 1 MiB give the copy enough length to be killed in the middle. The record
        // is removed next, so the program has only the medium's catalogue to go by.
        const MediaRun run = makeRun(kRunStart, TestMedium::Tmpfs, 40, 1024 * 1024);
        QVERIFY(QFile::remove(run.record));
        const QByteArray destination = fresh(u"dest"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A data folder of its own keeps the user's records out of the test, and a bus address
        // that leads nowhere keeps the program from the real system bus.
        environment.insert(u"XDG_DATA_HOME"_s, QFile::decodeName(fresh(u"home"_s)));
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
        const QStringList arguments{u"--restore"_s, QFile::decodeName(run.media[0]->path()), QFile::decodeName(destination)};
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program(), arguments);
        QVERIFY(first.waitForStarted());
        // Killed once the first files have their names.
        for (int i = 0; i < 2000 && FilesOnMedium(destination).size() < 3; ++i)
            QThread::msleep(1);
        // On Unix this is SIGKILL: the process cannot catch it and gets no chance to tidy up,
        // unlike the stop in the test before.
        first.kill();
        QVERIFY(first.waitForFinished());
        // How far the copy came depends on the machine, so the count is logged and not tested.
        qInfo("killed with %lld of %lld files there", qlonglong(FilesOnMedium(destination).size()),
              qlonglong(run.files[0].size()));
        // A missing file is in order here, a cut one is not. Leftovers under other names are not
        // looked at until verifyTree, after the second run.
        for (qsizetype i = 0; i < run.files[0].size(); ++i) {
            const std::optional<QByteArray> there = get(destination + '/' + run.files[0][i].relative);
            if (there)
                QCOMPARE(*there, run.files[0][i].bytes);
        }

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program(), arguments);
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        verifyTree(run, destination, {1});
    }

    // `brindlemar --restore` in a terminal: its exit status says whether all came back.
    void terminalExitStatus_data()
    {
        QTest::addColumn<QString>("medium");
        QTest::addColumn<int>("status");
        // Status 0 means all came back, 1 that a file did not, and 2 that there was nothing to
        // tell which run to restore.
        QTest::newRow("all whole") << u"whole"_s << 0;
        QTest::newRow("a file cut short on the medium") << u"cut"_s << 1;
        QTest::newRow("no catalogue and no record") << u"bare"_s << 2;
    }
    void terminalExitStatus()
    {
        QFETCH(QString, medium);
        QFETCH(int, status);
        const MediaRun run = makeRun();
        QVERIFY(QFile::remove(run.record));
        const QByteArray root = run.media[0]->path();
        // The catalogue still gives 65636 bytes for this file, while the medium now holds 10.
        if (medium == u"cut"_s)
            QVERIFY(QFile::resize(QFile::decodeName(root + '/' + run.files[0][0].relative), 10));
        // The record is gone already, so without the catalogue nothing names the run any more.
        if (medium == u"bare"_s)
            QVERIFY(QFile::remove(QFile::decodeName(root + '/' + CatalogueName(RecordKind::Copy, kRunStart, 1))));
        const QByteArray destination = fresh(u"dest"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without these two variables the program has neither an X display nor a chosen Qt
        // platform, as in a plain terminal.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        environment.insert(u"XDG_DATA_HOME"_s, QFile::decodeName(fresh(u"home"_s)));
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
        QProcess restore;
        restore.setProcessEnvironment(environment);
        restore.start(program(), {u"--restore"_s, QFile::decodeName(root), QFile::decodeName(destination)});
        QVERIFY(restore.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(restore.readAllStandardOutput());
        QVERIFY2(restore.exitCode() == status, qPrintable(out));
        if (medium == u"cut"_s) {
            QVERIFY(out.contains(QString::fromLocal8Bit(run.files[0][0].relative)));
            QVERIFY(!QFileInfo::exists(QFile::decodeName(destination + '/' + run.files[0][0].relative)));
        }
    }

    // Paths of a catalogue are outside input: none that would lead out of the destination is
    // followed, neither by its name nor through a link in the destination.
    void namesLeadingOutAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("linkInDestination");
        // "a/../../" starts inside the destination and leaves it only at the second step up. "./"
        // would not lead out at all, yet it is expected to be refused too. "out/evil.txt" is an
        // ordinary name that turns harmful only through the link.
        QTest::newRow("../") << QByteArray("../evil.txt") << false;
        QTest::newRow("a/../../") << QByteArray("a/../../evil.txt") << false;
        QTest::newRow("absolute") << QByteArray("/evil.txt") << false;
        QTest::newRow("./") << QByteArray("./evil.txt") << false;
        QTest::newRow("a link in the destination") << QByteArray("out/evil.txt") << true;
    }
    void namesLeadingOutAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, linkInDestination);
        LinuxPort port;
        QuietHost host;
        TestMedium medium(m_dir.filePath(u"m%1"_s.arg(++m_made)), 4096);
        const QByteArray outside = fresh(u"outside"_s);
        // Two levels below outside, so that escapes land where the test can look: "../evil.txt"
        // and "a/../../evil.txt" would end in outside/in, and the link in outside itself.
        const QByteArray destination = outside + "/in/dest";
        QVERIFY(QDir().mkpath(QFile::decodeName(destination)));
        if (linkInDestination)
            QVERIFY(::symlink(outside.constData(), (destination + "/out").constData()) == 0);
        const QByteArray bytes = "bytes that must not leave";
        // The medium really holds evil.txt and out/evil.txt, so for names such as "./evil.txt" it
        // is not a missing source that keeps the file from being restored.
        QVERIFY(put(medium.path(), "evil.txt", bytes));
        QVERIFY(put(medium.path(), "out/evil.txt", bytes));
        QVERIFY(put(medium.path(), "good.txt", "good"));
        Catalogue catalogue{RecordKind::Copy, kRunStart, "/src", 1, {}, {}, {}};
        // Size and hash are the true ones, which leaves the path as the only reason to turn the
        // entry down.
        catalogue.files.append({name, quint64(bytes.size()), 1600000000, Sha256Of(bytes)});
        catalogue.files.append({"good.txt", 4, 1600000000, Sha256Of("good")});
        QVERIFY(put(medium.path(), CatalogueName(RecordKind::Copy, kRunStart, 1), FormatCatalogue(catalogue)));

        const MediumListing listing = ListMedium(medium.path(), {}, {});
        QCOMPARE(listing.runs.size(), 1);
        Restore restore(SetOfMedium(listing.runs.first()), destination);
        QCOMPARE(restore.TakeMedium(port, medium.path(), {}, host), Restore::Took::Taken);
        const RestoreReport report = restore.Report();
        // One bad entry must not keep the rest of the medium from coming back.
        QCOMPARE(report.restored, QByteArrayList{"good.txt"});
        // The entry may be reported as refused or as failed, since a bad name and a link in the
        // way can be noticed at different steps. It has to appear exactly once.
        QCOMPARE(report.refused.size() + report.failed.size(), 1);
        QCOMPARE(RestoreExitStatus(report), 1);
        QVERIFY(!QFileInfo::exists(QFile::decodeName(outside + "/evil.txt")));
        QVERIFY(!QFileInfo::exists(QFile::decodeName(outside + "/in/evil.txt")));
        QVERIFY(!QFileInfo::exists(u"/evil.txt"_s));
    }
};

// No test here opens a window, so QCoreApplication is enough. The moc file is included below
// because the class with Q_OBJECT is defined in this source and not in a header.
BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, RestoreTest)
#include "tst_restore.moc"
