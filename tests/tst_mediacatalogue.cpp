// The catalogue a run leaves on each medium it finished: the standard checksum tool takes it
// from the medium's root, it lists exactly what the run put there, it never replaces a
// user's file, a medium filled to the brim still holds it whole, and the setting turns it off.
#include "engine/MediumCatalogue.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kStart = 1797780655; // 2026/12/20-15:30:55 UTC

// A medium as the test found it when the run was done with it.
struct Seen {
    QStringList files;      // what the run put there, and the user's files
    QStringList catalogues; // at its root
    QList<QByteArray> bytes; // of each catalogue
    QList<Catalogue> read;  // each catalogue, parsed
    QList<int> toolStatus;  // of `sha256sum -c --strict` of each, from the medium's root
    QByteArray toolOutput;
};

// Looks at Medium as a user does once the run is done with it: after taking it out and
// putting it in again when Remount (the FAT floppy: nothing of it from the kernel's caches).
Seen look(TestMedium& medium, bool remount)
{
    Seen seen;
    if (remount && !(medium.unmount() && medium.mount()))
        qFatal("the medium could not be mounted again");
    seen.files = medium.files();
    seen.catalogues = medium.catalogues();
    const QString root = QFile::decodeName(medium.path());
    for (const QString& name : std::as_const(seen.catalogues)) {
        QProcess tool;
        tool.setWorkingDirectory(root);
        tool.start(u"sha256sum"_s, {u"-c"_s, u"--strict"_s, name});
        tool.waitForFinished();
        seen.toolStatus.append(tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1);
        seen.toolOutput += tool.readAllStandardOutput() + tool.readAllStandardError();
        seen.bytes.append(medium.read(name));
        seen.read.append(ParseCatalogue(seen.bytes.back()).value_or(Catalogue()));
    }
    return seen;
}

QStringList listed(const Catalogue& catalogue)
{
    QStringList names;
    for (const CatalogueFile& file : catalogue.files)
        names.append(QFile::decodeName(file.relative));
    names.sort();
    return names;
}

QString nameOf(int medium)
{
    return QString::fromLatin1(CatalogueName(RecordKind::Copy, kStart, medium));
}
}

Q_DECLARE_METATYPE(TestMedium::Kind)

class MediaCatalogueTest : public QObject {
    Q_OBJECT

    // A run over two media at least (each emptied at the exchange, after the test looked at
    // it), of Files files of Size bytes below Folder of src, their names NameLength long:
    // what each medium held; the last one looked at after taking it out and putting it in
    // again when Remount (a medium taken out at the exchange, while the run waits, is looked
    // at as it is: the run's wait for the next one is not this test's).
    static QList<Seen> runOverMedia(RunFixture& run, TestMedium& medium, bool remount, int files, int size,
                                    const QString& folder, bool catalogue, RunResult* result = nullptr,
                                    int nameLength = 40)
    {
        for (int i = 0; i < files; ++i)
            run.writeFile(u"src/"_s + folder + u"file number %1 with a longer name"_s.arg(i).leftJustified(nameLength - 4, u'x')
                              + u".bin"_s,
                          Content(size, i));
        run.port.now = QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC);
        QList<Seen> seen;
        Shelf shelf;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            seen.append(look(medium, false));
            TakeMedium(medium, shelf);
        });
        RunPlan plan = run.plan();
        plan.catalogue = catalogue;
        const RunResult ended = run.copy(plan);
        if (result)
            *result = ended;
        seen.append(look(medium, remount));
        return seen;
    }

private slots:
    // Each medium of a run holds one catalogue, named by the run and the medium's number,
    // which the checksum tool passes from the medium's root and which lists exactly what the
    // run put on that medium, with the run and the medium in its head; on a tmpfs, and on the
    // FAT floppy read afresh; and on a floppy filled to the brim with small files whose
    // catalogue would not fit in what a full medium has left.
    void everyMediumHoldsItsCatalogue_data()
    {
        QTest::addColumn<TestMedium::Kind>("kind");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<int>("mediumKiB");
        QTest::newRow("tmpfs") << TestMedium::Tmpfs << 7 << 400'000 << 40 << 1440;
        QTest::newRow("FAT floppy") << TestMedium::Floppy << 7 << 400'000 << 40 << 1440;
        // What a full medium has left is less than a file, and far less than the catalogue.
        QTest::newRow("tmpfs filled with small files") << TestMedium::Tmpfs << 420 << 4096 << 60 << 1440;
        // Files too large to be read ahead, whose digests are taken beside the copy: their
        // room is kept before their digests are known.
        QTest::newRow("tmpfs filled with files hashed later") << TestMedium::Tmpfs << 700 << 66'000 << 60 << 32768;
    }
    void everyMediumHoldsItsCatalogue()
    {
        QFETCH(TestMedium::Kind, kind);
        QFETCH(int, files);
        QFETCH(int, size);
        QFETCH(int, nameLength);
        QFETCH(int, mediumKiB);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, mediumKiB, kind);
        RunResult result;
        const QList<Seen> media =
            runOverMedia(run, medium, kind == TestMedium::Floppy, files, size, u"d/"_s, true, &result, nameLength);
        QVERIFY(media.size() >= 2);
        QCOMPARE(result.mediaNo, media.size());
        QVERIFY(result.skipped.isEmpty());
        qint64 listedFiles = 0;
        for (int n = 1; n <= media.size(); ++n) {
            const Seen& seen = media[n - 1];
            QCOMPARE(seen.catalogues, QStringList{nameOf(n)});
            QVERIFY2(seen.toolStatus == QList<int>{0}, seen.toolOutput.constData());
            QCOMPARE(listed(seen.read[0]), seen.files);
            QCOMPARE(seen.read[0].medium, n);
            QCOMPARE(seen.read[0].startUtc, kStart);
            QCOMPARE(seen.read[0].sourceFolder, run.source());
            QCOMPARE(seen.read[0].uuid, run.driveOf(medium).uuid);
            listedFiles += seen.read[0].files.size();
        }
        QCOMPARE(listedFiles, qint64(files));
    }

    // A user's file under the catalogue's name stays as it was: the catalogue takes the
    // next free name; so does a second catalogue of the same run onto that medium.
    void neverReplacesAUsersFile()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Floppy);
        QVERIFY(medium.write(nameOf(1), "the user's own\n"));
        const QList<Seen> media = runOverMedia(run, medium, true, 7, 400'000, QString(), true);
        QVERIFY(media.size() >= 2);
        const QString next = nameOf(1).replace(u".sha256"_s, u"~2.sha256"_s);
        QCOMPARE(media[0].catalogues, (QStringList{nameOf(1), next}));
        QCOMPARE(media[0].toolStatus.value(1), 0);
        QCOMPARE(listed(media[0].read[1]), media[0].files);
        QCOMPARE(media[0].bytes.value(0), QByteArray("the user's own\n"));
        QCOMPARE(media[1].catalogues, QStringList{nameOf(2)});
    }

    // A second run onto the same medium leaves its own catalogue beside the first one's,
    // which stays as it was.
    void secondRunWritesItsOwn()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        run.writeFile(u"src/a.txt"_s, "a");
        run.port.now = QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC);
        QCOMPARE(run.copy(run.plan()).mediaNo, 1);
        const QByteArray first = medium.read(nameOf(1));
        QVERIFY(!first.isEmpty());
        run.writeFile(u"src/b/b.txt"_s, "b");
        run.port.now = QDateTime::fromSecsSinceEpoch(kStart + 3600, Qt::UTC);
        RunPlan plan = run.plan(false);
        plan.rows.removeFirst(); // only b/
        QCOMPARE(run.copy(plan).mediaNo, 1);
        const QString second = QString::fromLatin1(CatalogueName(RecordKind::Copy, kStart + 3600, 1));
        QCOMPARE(medium.catalogues(), (QStringList{nameOf(1), second}));
        QCOMPARE(medium.read(nameOf(1)), first);
        const Seen seen = look(medium, false);
        QCOMPARE(seen.toolStatus, (QList<int>{0, 0}));
        QCOMPARE(listed(seen.read[1]), QStringList{u"b/b.txt"_s});
    }

    // A medium that takes the files but not their catalogue (no file entry left for it): the
    // user is told, with the system's word for it, not left to think the medium has one.
    void aCatalogueNotWrittenIsTold()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        for (int i = 0; i < 3; ++i)
            run.writeFile(u"src/a/f%1.bin"_s.arg(i), Content(1000, i));
        QVERIFY(medium.limitInodes(1 + 1 + 3)); // the root, a, and the three files
        const RunResult result = run.copy(run.plan());
        QVERIFY(!result.aborted);
        QCOMPARE(medium.files().size(), 3);
        QCOMPARE(medium.catalogues(), QStringList());
        const QStringList told = run.told(result);
        QVERIFY2(told.filter(u"1枚目のﾒﾃﾞｨｱに目録を書けませんでした: "_s).size() == 1, qPrintable(told.join(u'\n')));
    }

    // With the setting off no medium gets a catalogue, and the media fill as before.
    void settingOffWritesNone()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        const QList<Seen> media = runOverMedia(run, medium, false, 7, 400'000, QString(), false);
        QVERIFY(media.size() >= 2);
        for (const Seen& seen : media)
            QCOMPARE(seen.catalogues, QStringList());
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, MediaCatalogueTest)
#include "tst_mediacatalogue.moc"
