// The copy session of the port on real media: a temporary's life from its copy to its name
// or its drop, with one owner at a time; its read-back in parts; the folders the session
// makes; and what closing the session leaves on the medium.
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "winglue/ContentHash.h"
#include "winglue/CopySession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Everything below the medium's root, hidden entries too (the work folder and what lies in
// it), as sorted relative paths.
QStringList everything(const TestMedium& medium)
{
    const QString root = QFile::decodeName(medium.path());
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// The media kinds a temporary takes: an unnamed file (tmpfs), or a file in the session's work
// folder (FAT, through fusefat, makes no unnamed files).
void mediaKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("unnamed") << int(TestMedium::Tmpfs);
    QTest::newRow("work folder") << int(TestMedium::Floppy);
}

using State = Temporary::State;
}

class CopySessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // Moved to another owner, a temporary is that owner's alone: the one it was moved from
    // holds nothing, and letting that one go takes nothing from the medium.
    void aTemporaryHasOneOwner_data() { mediaKinds(); }
    void aTemporaryHasOneOwner()
    {
        QFETCH(int, kind);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Kind(kind));
        const QByteArray content = Content(100 * 1024, 3);
        const QByteArray source = run.writeFile(u"src/a/x.bin"_s, content);
        const RemovableDrive drive = run.driveOf(medium);
        std::unique_ptr<CopySession> session = run.port.OpenSession(drive);
        const MediumPath destination{medium.path(), "a/x.bin", drive.fsDevice};

        CopyResult copied = session->CopyFile(source, destination, {});
        QCOMPARE(int(copied.outcome), int(CopyOutcome::Copied));
        QCOMPARE(int(copied.temporary.state()), int(State::Written));
        Temporary owner = std::move(copied.temporary);
        QCOMPARE(int(copied.temporary.state()), int(State::Dropped));
        copied = CopyResult(); // the one moved from is let go
        QCOMPARE(int(owner.state()), int(State::Written));

        QCOMPARE(int(session->CommitFile(destination, owner, false)), int(CopyOutcome::Copied));
        QCOMPARE(int(owner.state()), int(State::Named));
        owner = Temporary(); // a named one is let go: its file stays
        session.reset();
        QCOMPARE(everything(medium), (QStringList{u"a"_s, u"a/x.bin"_s}));
        QCOMPARE(medium.read(u"a/x.bin"_s), content);
    }

    // Each copy carries the hash of the bytes it wrote, whichever way it was written: read
    // ahead (small), through the page cache, past it (large), or through the page cache after
    // a medium refused to be written past it.
    void aCopyCarriesTheHashOfItsBytes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("size");
        for (const auto& [kind, name] : {std::pair{TestMedium::Tmpfs, "tmpfs"}, std::pair{TestMedium::Ext2, "ext2"},
                                         std::pair{TestMedium::ExFat, "exfat-fuse"}, std::pair{TestMedium::Floppy, "fusefat"}})
            for (const qint64 size : {qint64(0), qint64(5000), qint64(3 << 20) + 7, qint64(40 << 20) + 4097})
                QTest::addRow("%s, %lld bytes", name, size) << int(kind) << size;
    }
    void aCopyCarriesTheHashOfItsBytes()
    {
        QFETCH(int, kind);
        QFETCH(qint64, size);
        if (kind != TestMedium::Tmpfs)
            BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 48 << 10, TestMedium::Kind(kind));
        const QByteArray content = Content(size, 5);
        const QByteArray source = run.writeFile(u"src/x.bin"_s, content);
        const RemovableDrive drive = run.driveOf(medium);
        std::unique_ptr<CopySession> session = run.port.OpenSession(drive);
        const MediumPath destination{medium.path(), "x.bin", drive.fsDevice};
        // The next source is asked for, so that small ones are read ahead.
        const QByteArray next[] = {run.writeFile(u"src/y.bin"_s, "y")};
        CopyRequest request;
        request.next = next;
        CopyResult copied = session->CopyFile(source, destination, request);
        QCOMPARE(int(copied.outcome), int(CopyOutcome::Copied));
        QCOMPARE(copied.sha256.toHex(), Sha256Of(content).toHex());
        QCOMPARE(int(session->CommitFile(destination, copied.temporary, false)), int(CopyOutcome::Copied));
        session.reset();
        QVERIFY(medium.read(u"x.bin"_s) == content);
    }

    // A temporary that is never named leaves nothing on the medium, whether it is discarded,
    // let go by its owner, or outlives the session that made it; the medium's free space is as
    // before.
    void aTemporaryNeverNamedLeavesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        for (const auto& [kind, name] : {std::pair{TestMedium::Tmpfs, "unnamed"}, std::pair{TestMedium::Floppy, "work folder"}})
            for (const QString& how : {u"discarded"_s, u"let go"_s, u"outlives its session"_s})
                QTest::newRow(qPrintable(QString::fromLatin1(name) + u", "_s + how)) << int(kind) << how;
    }
    void aTemporaryNeverNamedLeavesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440, TestMedium::Kind(kind));
        const QByteArray source = run.writeFile(u"src/a/x.bin"_s, Content(300 * 1024, 5));
        const RemovableDrive drive = run.driveOf(medium);
        QVERIFY(QDir().mkpath(QFile::decodeName(medium.path()) + u"/a"_s));
        const std::optional<qint64> freeBefore = run.port.DiskFree(medium.path());
        std::unique_ptr<CopySession> session = run.port.OpenSession(drive);

        auto copied = std::make_unique<CopyResult>(session->CopyFile(source, {medium.path(), "a/x.bin", drive.fsDevice}, {}));
        QCOMPARE(int(copied->outcome), int(CopyOutcome::Copied));
        QVERIFY(everything(medium) != QStringList{u"a"_s} || kind == TestMedium::Tmpfs);
        if (how == u"discarded"_s) {
            session->DiscardFile(copied->temporary);
            QCOMPARE(int(copied->temporary.state()), int(State::Dropped));
        } else if (how == u"let go"_s) {
            copied.reset();
        } else {
            session.reset();
            copied.reset();
        }
        session.reset();
        QCOMPARE(everything(medium), QStringList{u"a"_s});
        QCOMPARE(run.port.DiskFree(medium.path()), freeBefore);
    }

    // A large copy read back in parts, each by a call of its own as the commit's threads read
    // them: it is read back once every part compared equal, and not before; a copy whose
    // source changed since is not.
    void aCopyIsReadBackOnceEveryPartIs()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 8192);
        const QByteArray large = run.writeFile(u"src/large.bin"_s, Content(3 << 20, 7));
        const QByteArray changed = run.writeFile(u"src/changed.bin"_s, Content(64 * 1024, 8));
        const RemovableDrive drive = run.driveOf(medium);
        const std::unique_ptr<CopySession> session = run.port.OpenSession(drive);
        CopyRequest request;
        request.sourceRoot = run.source();
        CopyResult largeCopy = session->CopyFile(large, {medium.path(), "large.bin", drive.fsDevice}, request);
        CopyResult changedCopy = session->CopyFile(changed, {medium.path(), "changed.bin", drive.fsDevice}, request);
        QCOMPARE(int(largeCopy.outcome), int(CopyOutcome::Copied));
        QCOMPARE(int(changedCopy.outcome), int(CopyOutcome::Copied));
        QVERIFY(session->Flush(session->MarkFlush()));

        QList<qsizetype> told;
        const VerifiedCopy verified = [&](qsizetype index, CopyOutcome outcome) {
            QCOMPARE(int(outcome), int(CopyOutcome::Copied));
            told.append(index);
        };
        const std::vector<CopyOutcome> first
            = session->VerifyFiles({{large, run.source(), &largeCopy, 0, 1 << 20}}, verified);
        QCOMPARE(first, std::vector<CopyOutcome>{CopyOutcome::Copied});
        QCOMPARE(int(largeCopy.temporary.state()), int(State::Written));
        const std::vector<CopyOutcome> rest
            = session->VerifyFiles({{large, run.source(), &largeCopy, 1 << 20, -1}}, verified);
        QCOMPARE(rest, std::vector<CopyOutcome>{CopyOutcome::Copied});
        QCOMPARE(int(largeCopy.temporary.state()), int(State::ReadBack));
        QCOMPARE(told, (QList<qsizetype>{0, 0}));

        run.writeFile(u"src/changed.bin"_s, Content(64 * 1024, 9));
        QCOMPARE(session->VerifyFiles({{changed, run.source(), &changedCopy, 0, -1}}, {}),
                 std::vector<CopyOutcome>{CopyOutcome::SourceChanged});
        QCOMPARE(int(changedCopy.temporary.state()), int(State::Written));

        QCOMPARE(int(session->CommitFile({medium.path(), "large.bin", drive.fsDevice}, largeCopy.temporary, false)),
                 int(CopyOutcome::Copied));
        session->DiscardFile(changedCopy.temporary);
        QCOMPARE(everything(medium), QStringList{u"large.bin"_s});
        QCOMPARE(medium.read(u"large.bin"_s), Content(3 << 20, 7));
    }

    // The folders a session makes: with their parents, only on its medium, never through a
    // link or a file where a folder belongs; the medium's root makes nothing.
    void foldersAreMadeOnlyOnTheMedium()
    {
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        const QString root = QFile::decodeName(medium.path());
        QVERIFY(QDir().mkpath(run.dir() + u"/outside"_s));
        QCOMPARE(symlink(run.path(u"outside"_s).constData(), (medium.path() + "/link").constData()), 0);
        QVERIFY(medium.write(u"file"_s, "x"));
        const RemovableDrive drive = run.driveOf(medium);
        std::unique_ptr<CopySession> session = run.port.OpenSession(drive);

        QVERIFY(session->MakeFolder("a/b/c"));
        QVERIFY(QFileInfo(root + u"/a/b/c"_s).isDir());
        QVERIFY(session->MakeFolder(""));
        QVERIFY(!session->MakeFolder("link/x"));
        QVERIFY(!session->MakeFolder("file/x"));
        QVERIFY(QDir(run.dir() + u"/outside"_s).isEmpty());
        QCOMPARE(everything(medium), (QStringList{u"a"_s, u"a/b"_s, u"a/b/c"_s, u"file"_s, u"link"_s}));

        // Once the medium is out, its session makes nothing in the folder it was mounted on.
        session.reset();
        session = run.port.OpenSession(drive);
        QVERIFY(medium.unmount());
        QVERIFY(!session->MakeFolder("d"));
        QVERIFY(!QFileInfo::exists(root + u"/d"_s));
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, CopySessionTest)
#include "tst_copysession.moc"
