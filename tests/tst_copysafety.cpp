// What the window adds to a copy's promises: the folders it lists and the masks it reads go
// into the run whole, and what it cannot use it says before the run starts. (What the run
// itself promises on the media is the engine's test, tst_mediasafety.)
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FifoWatchdog.h"
#include "tests/harness/FolderTree.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/TestMain.h"
#include "winglue/LongPath.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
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

    // A folder that cannot be read contributes nothing to the size calculation, which goes
    // on and says in its summary that folders could not be read (while their rows count).
    void sizeCalculationGoesOnPastFoldersItCannotRead_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no read permission") << "closed";
        QTest::newRow("moved away after the list was made") << "moved";
        QTest::newRow("another's lost+found of a drive root") << "lost+found";
    }
    void sizeCalculationGoesOnPastFoldersItCannotRead()
    {
        QFETCH(QString, fault);
        FormFixture app;
        std::unique_ptr<TestMedium> drive;
        QByteArray source = app.path(u"src"_s);
        QString unreadableRow = u"/closed/"_s;
        if (fault == QLatin1String("lost+found")) {
            if (!TestMedium::LoopAvailable())
                QSKIP("no loop devices here");
            drive = std::make_unique<TestMedium>(app.dir() + QStringLiteral("/drive"), 1024, TestMedium::Ext2);
            QVERIFY(drive->mounted());
            source = drive->path();
            unreadableRow = u"lost+found/"_s;
        }
        auto put = [&](const QByteArray& relative, const QByteArray& content) {
            const QString path = QFile::decodeName(source + '/' + relative);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        };
        put("a.txt", "a");
        put("later/c.txt", "cc");
        const QByteArray unreadable = source + '/' + unreadableRow.toUtf8().mid(unreadableRow.startsWith(u'/') ? 1 : 0);
        put(unreadable.mid(source.size() + 1) + "b.txt", QByteArray(1000, 'b'));
        if (fault == QLatin1String("lost+found"))
            QCOMPARE(::chown(unreadable.constData(), 65534, 65534), 0); // 0700, as mkfs makes it
        app.start();
        {
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            app.chooseSource(QFile::decodeName(source));
            QVERIFY(app.rowTexts().contains(unreadableRow));
            if (fault == QLatin1String("closed"))
                QCOMPARE(::chmod(unreadable.constData(), 0), 0);
            else if (fault == QLatin1String("moved"))
                QVERIFY(QDir().rename(QFile::decodeName(unreadable), app.dir() + QStringLiteral("/elsewhere")));
            app.choose("MEFileSize");
        }
        ::chmod(unreadable.constData(), 0755);
        QCOMPARE(app.prompts.errors, QStringList());
        QCOMPARE(app.status(), QStringLiteral("2 ﾌｧｲﾙ 3 ﾊﾞｲﾄ (読めないﾌｫﾙﾀﾞ 1)"));
        // Run through: the sizes are known, the Run menu offers no calculation until they change.
        QMenu* run = app.menu("MExecute");
        emit run->aboutToShow();
        QVERIFY(app.action("MEFileSize")->isVisible());
        QVERIFY(!app.action("MEFileSize")->isEnabled());
        emit run->aboutToHide();
        // Unchecking its row takes the note away.
        auto* rows = app.form()->findChild<QListWidget*>(QStringLiteral("CLBFolderList"));
        rows->setCurrentRow(int(app.rowTexts().indexOf(unreadableRow)));
        QTest::keyClick(rows, Qt::Key_Space);
        QCOMPARE(app.status(), QStringLiteral("2 ﾌｧｲﾙ 3 ﾊﾞｲﾄ"));
    }

    // The rows of a source deeper than a path may be are listed, and the run takes them.
    void sourceDeeperThanAPathMayBe()
    {
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/top.txt"), "top");
        // A chain of folders longer than a path may be.
        const QByteArray relative = FolderTree(app.path(u"src"_s)).deepFile(22, "deep.txt", "deep");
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
        QVERIFY(!app.action("MEAbort")->isEnabled()); // the run has ended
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
        QCOMPARE(app.masksShown(), (QStringList{u"*.txt"_s, u"*."_s}));
        run.copy();
        QCOMPARE(run.medium->files(), (QStringList{u"*draft*.txt"_s, u"README"_s, u"a*b"_s, u"notes.txt"_s}));
    }
};

BRINDLEMAR_TEST_MAIN(CopySafetyTest)
#include "tst_copysafety.moc"
