// What the window adds to a copy's promises: the folders it lists and the masks it reads go
// into the run whole, and what it cannot use it says before the run starts. (What the run
// itself promises on the media is the engine's test, tst_mediasafety.)
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FifoWatchdog.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/TestMain.h"
#include "winglue/LongPath.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class CopySafetyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    void sizeCalculationNamesAFolderItCannotRead()
    {
        FormFixture app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        app.writeFile(QStringLiteral("src/closed/b.txt"), "b");
        const QByteArray closed = app.path(u"src/closed/"_s);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        QCOMPARE(::chmod(closed.constData(), 0), 0);
        {
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            app.choose("MEFileSize");
        }
        ::chmod(closed.constData(), 0755);
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY2(app.prompts.errors.first().contains(QFile::decodeName(closed)), qPrintable(app.prompts.errors.first()));
        QVERIFY(!app.state().FSized);
        QVERIFY(app.action("MEFileSize")->isVisible());
    }

    // The rows of a source deeper than a path may be are listed, and the run takes them.
    void sourceDeeperThanAPathMayBe()
    {
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/top.txt"), "top");
        // A chain of folders longer than a path may be, each made relative to the last.
        QByteArray relative;
        int dir = ::open(app.path(u"src"_s).constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < 22; ++i) {
            const QByteArray part(200, char('a' + i));
            QCOMPARE(mkdirat(dir, part.constData(), 0777), 0);
            const int next = openat(dir, part.constData(), O_RDONLY | O_DIRECTORY);
            ::close(dir);
            dir = next;
            relative += part + '/';
        }
        const int file = openat(dir, "deep.txt", O_WRONLY | O_CREAT, 0644);
        QCOMPARE(::write(file, "deep", 4), 4);
        ::close(file);
        ::close(dir);
        QVERIFY(app.path(u"src/"_s).size() + relative.size() > PATH_MAX);
        run.start();
        QCOMPARE(app.rowTexts().size(), 23);
        run.copy();
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), app.dir() + QStringLiteral("/src")});
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(23, Qt::Unchecked));
        struct stat st;
        QCOMPARE(StatLongPath(run.medium->path() + '/' + relative + "deep.txt", &st), 0);
        run.medium->clear();
    }

    // The history file chosen for a copy run is created before the run: a FIFO is refused
    // there, and nothing is copied. (A FIFO picked for a differential copy is the engine's.)
    void chosenHistoryFileThatIsAFifo()
    {
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        const QByteArray fifo = app.path(u"logs/fifo.log"_s);
        QCOMPARE(mkfifo(fifo.constData(), 0644), 0);
        run.start();
        {
            FifoWatchdog watchdog(QFile::decodeName(fifo));
            app.prompts.answer(QFile::decodeName(fifo));
            app.choose("MRCopy");
            QVERIFY2(!watchdog.fired(), "the copy run blocked opening the FIFO");
        }
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY2(app.prompts.errors.first().contains(QFile::decodeName(fifo)), qPrintable(app.prompts.errors.first()));
        QVERIFY(run.medium->files().isEmpty());
        QVERIFY(!app.state().FRunning);
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
    }

    // The masks of the source folder's mask file are the run's.
    void masksOfTheMaskFileSelectTheFiles()
    {
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/BRINDLEMAR.ELF"), "*.txt,*.");
        for (const char* name : {"*draft*.txt", "notes.txt", "README", "image.png", "a*b"})
            app.writeFile(QStringLiteral("src/") + QLatin1String(name), name);
        run.start();
        QCOMPARE(app.state().FMaskList, (QStringList{u"*.txt"_s, u"*."_s}));
        run.copy();
        QCOMPARE(run.medium->files(), (QStringList{u"*draft*.txt"_s, u"README"_s, u"a*b"_s, u"notes.txt"_s}));
    }
};

BRINDLEMAR_TEST_MAIN(CopySafetyTest)
#include "tst_copysafety.moc"
