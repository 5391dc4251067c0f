// What a copy promises on real media: every file reported copied is whole on a medium, and
// every file or folder left behind is named.
#include "engine/CopyOutcomes.h"
#include "support/History.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/TestMain.h"
#include "winglue/LongPath.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <climits>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kFolderUnreadable = QStringLiteral("次のﾌｫﾙﾀﾞは読めなかったのでｺﾋﾟｰしていません:");
const QString kNameRefused = QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに作れない名前なのでｺﾋﾟｰしていません:");
const QString kChanged = QStringLiteral("次のﾌｧｲﾙはｺﾋﾟｰ中に書き換えられたのでｺﾋﾟｰしていません:");
const QString kNotWritten = QStringLiteral("次のﾌｧｲﾙはﾒﾃﾞｨｱに書き込めなかったのでｺﾋﾟｰしていません:");
const QString kNotRecorded = QStringLiteral("次のﾌｧｲﾙは名前に改行があるので履歴に記録していません:");

// The report's lines after its heading, up to the next heading.
QStringList reported(const QStringList& messages, const QString& heading)
{
    QStringList paths;
    for (const QString& message : messages) {
        const QStringList lines = message.split(QLatin1Char('\n'));
        for (qsizetype i = lines.indexOf(heading); i >= 0 && ++i < lines.size() && !lines[i].endsWith(QLatin1Char(':'));)
            paths << lines[i];
    }
    return paths;
}

// Rewrites a file in place: same size, other bytes, a later modification time.
void rewriteInPlace(const QByteArray& path, char fill)
{
    const int fd = ::open(path.constData(), O_WRONLY);
    const QByteArray bytes(4096, fill);
    QVERIFY(fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size());
    const struct timespec later[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(fd, later);
    ::close(fd);
}

// Opens the FIFO for reading after a while, so that a writer blocked in open() goes on (and
// a test of code that would block fails instead of hanging).
class FifoWatchdog {
public:
    explicit FifoWatchdog(QByteArray fifo)
        : m_thread([this, fifo] {
              for (int i = 0; i < 300 && !m_stop; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!m_stop)
                  m_fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
          })
    {
    }
    ~FifoWatchdog()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    std::thread m_thread;
};
}

class CopySafetyTest : public QObject {
    Q_OBJECT

private slots:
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
        const qint64 mb = 1 << 20;
        const quint64 file = 2 << 20;
        const int tooLarge = int(CopyOutcome::TooLarge), refused = int(CopyOutcome::NameRefused);
        QTest::newRow("empty medium smaller than the file") << true << true << 0 * mb << 1 * mb << file << tooLarge;
        QTest::newRow("empty medium that tells nothing, data refused") << true << true << -1LL << -1LL << file << tooLarge;
        QTest::newRow("empty medium that tells nothing, name refused") << true << false << -1LL << -1LL << file << refused;
        QTest::newRow("empty medium large enough") << true << true << 3 * mb << 4 * mb << file << refused;
        QTest::newRow("room left for the file") << false << true << 3 * mb << 4 * mb << file << refused;
        QTest::newRow("room for the bytes, not the clusters") << false << true << 2 * mb + 1000 << 4 * mb << file << -1;
        QTest::newRow("no room left") << false << true << 0 * mb << 4 * mb << file << -1;
        QTest::newRow("used medium that tells nothing") << false << true << -1LL << -1LL << file << -1;
        // Sizes near and beyond 2^63 (what a file system may claim).
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("2^63 - 1 after a small medium filled") << false << true << 3 * mb << 4 * mb << quint64(most) << -1;
        QTest::newRow("2^63 - 1 where 2^63 - 1 are free") << false << true << most << most << quint64(most) << -1;
        QTest::newRow("2^63 - 1 onto an empty medium") << true << true << 3 * mb << 4 * mb << quint64(most) << tooLarge;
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
        auto known = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        const FailedCopy failure{created ? CopyOutcome::WriteFailed : CopyOutcome::CreateFailed,
                                 size, known(free), known(capacity), fresh};
        const std::optional<CopyOutcome> cause = SkipCause(failure);
        QCOMPARE(cause ? int(*cause) : -1, skip);
    }

    void foldersThatCannotBeReadAreNamed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        for (const char* command : {"copy", "differential copy"}) {
            QTest::addRow("%s, no read permission", command) << command << "closed";
            QTest::addRow("%s, moved away after the list was made", command) << command << "moved";
        }
    }
    void foldersThatCannotBeReadAreNamed()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/ok.txt"), "ok");
        app.writeFile(QStringLiteral("src/lost/x.txt"), "x");
        app.writeFile(QStringLiteral("src/later/y.txt"), "y");
        const QByteArray lost = app.path(u"src/lost/"_s);
        app.writeFile(QStringLiteral("logs/empty.log"), QByteArray());
        run.start();
        if (fault == QLatin1String("closed"))
            QCOMPARE(::chmod(lost.constData(), 0), 0);
        else
            QVERIFY(QDir().rename(QFile::decodeName(lost), app.dir() + QStringLiteral("/elsewhere")));
        {
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            if (command == QLatin1String("copy"))
                run.copy();
            else
                run.diff({app.dir() + QStringLiteral("/logs/empty.log")});
        }
        ::chmod(lost.constData(), 0755);
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(run.medium->files(), (QStringList{u"later/y.txt"_s, u"ok.txt"_s}));
        QCOMPARE(reported(app.prompts.messages, kFolderUnreadable), QStringList{QFile::decodeName(lost)});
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

    // A folder of the source replaced by a link to a folder outside it while the run goes
    // on: nothing from outside is copied or recorded, and the folder is named as not read.
    void aSourceFolderReplacedByALinkLeadsNowhere_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("trigger"); // replaced before the copy of the first such file
        QTest::newRow("copy, before its files are listed") << "copy" << QByteArray("/src/ok.txt");
        QTest::newRow("copy, while its files are copied") << "copy" << QByteArray("/src/a/");
        QTest::newRow("differential copy, while its files are copied") << "differential copy" << QByteArray("/src/a/");
    }
    void aSourceFolderReplacedByALinkLeadsNowhere()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, trigger);
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/ok.txt"), "ok");
        app.writeFile(QStringLiteral("src/a/x1.txt"), "x1 inside");
        app.writeFile(QStringLiteral("src/a/x2.txt"), "x2 inside");
        app.writeFile(QStringLiteral("src/later/y.txt"), "y");
        for (const char* name : {"x1.txt", "x2.txt", "secret.txt"})
            app.writeFile(QStringLiteral("outside/") + QLatin1String(name), "from outside");
        app.writeFile(QStringLiteral("logs/empty.log"), QByteArray());
        const QByteArray folder = app.path(u"src/a"_s);
        int replaced = 0;
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (replaced || !src.contains(trigger))
                return;
            ++replaced;
            QVERIFY(QDir().rename(QFile::decodeName(folder), app.dir() + QStringLiteral("/moved")));
            QCOMPARE(::symlink(app.path(u"outside"_s).constData(), folder.constData()), 0);
        };
        run.start();
        if (command == QLatin1String("copy"))
            run.copy();
        else
            run.diff({app.dir() + QStringLiteral("/logs/empty.log")});
        QCOMPARE(replaced, 1);
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(run.medium->files(), (QStringList{u"later/y.txt"_s, u"ok.txt"_s}));
        QCOMPARE(app.prompts.messages, QStringList{kFolderUnreadable + u'\n' + QFile::decodeName(folder) + u'/'});
        if (command == QLatin1String("copy"))
            QCOMPARE(ReadHistoryLines(run.log), (QByteArrayList{HistoryLineOf(app.path(u"src/ok.txt"_s)),
                                                                HistoryLineOf(app.path(u"src/later/y.txt"_s))}));
    }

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
        QCOMPARE(app.prompts.messages, QStringList());
        QCOMPARE(ReadHistoryLines(run.log).size(), 2);
        struct stat st;
        QCOMPARE(StatLongPath(run.medium->path() + '/' + relative + "deep.txt", &st), 0);
        QCOMPARE(st.st_size, 4);
        run.medium->clear();
    }

    // A kill or a power cut in the middle of a file: no cut file carries a name of the user's.
    // Where the medium makes unnamed files nothing is left; else the temporary lies in the
    // dead run's work folder, which the next run removes.
    void aKillInTheMiddleOfAFileLeavesNoCutFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("left"); // the trace left by the killed copy, as a pattern
        QTest::newRow("unnamed temporary (tmpfs)") << int(TestMedium::Tmpfs) << "";
        QTest::newRow("named temporary (FAT)") << int(TestMedium::Floppy)
                                               << "^~BRM[0-9A-F]{4}/(~[0-9A-F]{7}\\.TMP|OWNER\\.BRM)$";
    }
    void aKillInTheMiddleOfAFileLeavesNoCutFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, left);
        CopyFixture run(kind == TestMedium::Floppy ? 1440 : 16384, true, TestMedium::Kind(kind));
        FormFixture& app = run.app;
        const int size = kind == TestMedium::Floppy ? 1 << 20 : 4 << 20;
        const QByteArray big = app.writeFile(QStringLiteral("src/big.bin"), Content(size, 1));
        QProcess copier;
        QString helpers = qEnvironmentVariable("BRINDLEMAR_TEST_HELPERS");
        if (helpers.isEmpty())
            helpers = QCoreApplication::applicationDirPath();
        copier.start(helpers + QStringLiteral("/helper_killcopy"),
                     {QFile::decodeName(big), QFile::decodeName(run.medium->path()), QStringLiteral("big.bin")});
        QVERIFY(copier.waitForFinished(10000));
        QCOMPARE(copier.exitStatus(), QProcess::CrashExit); // killed after its first chunk
        const QStringList trace = run.medium->files();
        if (left.isEmpty()) {
            QCOMPARE(trace, QStringList());
        } else {
            QCOMPARE(trace.size(), 2); // the temporary and its work folder's marker
            for (const QString& file : trace)
                QVERIFY2(QRegularExpression(left).match(file).hasMatch(), qPrintable(file));
        }
        // The next run writes the file whole and leaves nothing else.
        run.start();
        run.copy();
        QCOMPARE(run.medium->files(), QStringList{u"big.bin"_s});
        QCOMPARE(run.medium->read(QStringLiteral("big.bin")), Content(size, 1));
        QCOMPARE(ReadHistoryLines(run.log), QByteArrayList{HistoryLineOf(big)});
        QVERIFY(QDir(QFile::decodeName(run.medium->path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void aFileRewrittenDuringItsCopy_data()
    {
        QTest::addColumn<int>("rewrites");
        QTest::newRow("once: copied again") << 1;
        QTest::newRow("at every attempt: given up") << 100;
    }
    void aFileRewrittenDuringItsCopy()
    {
        QFETCH(int, rewrites);
        CopyFixture run(16384);
        FormFixture& app = run.app;
        const QByteArray file = app.writeFile(QStringLiteral("src/doc.bin"), QByteArray(3 << 20, 'o'));
        app.writeFile(QStringLiteral("src/other.txt"), "other");
        run.start();
        int left = rewrites;
        app.port.afterChunk = [&](const QByteArray& src, qint64 done) {
            if (src == file && done == (1 << 20) && left-- > 0)
                rewriteInPlace(file, char('a' + left % 26));
        };
        run.copy();
        QFile f(QFile::decodeName(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        if (rewrites == 1) {
            QCOMPARE(run.medium->files(), (QStringList{u"doc.bin"_s, u"other.txt"_s}));
            QCOMPARE(run.medium->read(QStringLiteral("doc.bin")), now); // whole, not mixed
            QVERIFY(ReadHistoryLines(run.log).contains(HistoryLineOf(file)));
            QCOMPARE(app.prompts.messages, QStringList());
        } else {
            QCOMPARE(run.medium->files(), QStringList{u"other.txt"_s});
            QCOMPARE(ReadHistoryLines(run.log), QByteArrayList{HistoryLineOf(app.path(u"src/other.txt"_s))});
            QCOMPARE(reported(app.prompts.messages, kChanged), QStringList{QFile::decodeName(file)});
        }
    }

    void namesAFatMediumRefuses()
    {
        CopyFixture run(1440, true, TestMedium::Floppy);
        if (!run.medium->mounted())
            QSKIP("fusefat could not mount the floppy image");
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/ok.txt"), "ok");
        const QByteArray japanese = app.writeFile(QStringLiteral("src/写真.jpg"), "jpg");
        const QByteArray reserved = app.writeFile(QStringLiteral("src/a*b?.txt"), "star");
        const QByteArray inFolder = app.writeFile(QStringLiteral("src/日記/day.txt"), "day");
        app.writeFile(QStringLiteral("src/z/last.txt"), "last");
        run.start();
        run.copy();
        QCOMPARE(app.modals.shown(), 0); // never taken for a full medium
        QCOMPARE(run.medium->files(), (QStringList{u"ok.txt"_s, u"z/last.txt"_s}));
        QStringList refused = reported(app.prompts.messages, kNameRefused);
        refused.sort();
        QStringList expected{QFile::decodeName(japanese), QFile::decodeName(reserved), QFile::decodeName(inFolder)};
        expected.sort();
        QCOMPARE(refused, expected);
        QCOMPARE(ReadHistoryLines(run.log).size(), 2);
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")).size(), 1); // the end of a run that went on
    }

    void aFileMadeThisRunIsNotReplacedUnderAnotherName()
    {
        // A FAT medium answers to a file's short name and to its name with a trailing dot;
        // a hard link stands in for such an alias: the same file under another name.
        CopyFixture run(4096, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "made first");
        app.writeFile(QStringLiteral("src/b/b.txt"), "second");
        const QString medium = QFile::decodeName(run.medium->path());
        QDir().mkpath(medium + QStringLiteral("/b"));
        QFile there(medium + QStringLiteral("/b/b.txt"));
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
        run.start();
        Shelf shelf;
        // b.txt is there already: the next medium is asked for. The user leaves the medium
        // in, and meanwhile b.txt has become another name of a.txt, made by this run.
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            QVERIFY(QFile::remove(medium + QStringLiteral("/b/b.txt")));
            QCOMPARE(::link((medium + QStringLiteral("/a.txt")).toUtf8().constData(),
                            (medium + QStringLiteral("/b/b.txt")).toUtf8().constData()),
                     0);
        });
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) { TakeMedium(*run.medium, shelf); });
        run.copy(false);
        TakeMedium(*run.medium, shelf);
        QCOMPARE(app.modals.shown(), 2);
        QCOMPARE(shelf.first().value(QStringLiteral("a.txt")), QByteArray("made first"));
        QCOMPARE(shelf.last().value(QStringLiteral("b/b.txt")), QByteArray("second"));
    }

    void linksOnTheMediumLeadNowhere_data()
    {
        QTest::addColumn<QString>("link");   // made a link on the medium, to a folder outside
        QTest::addColumn<QString>("folder"); // made a real folder on the medium first
        QTest::newRow("first folder of the path") << "a" << "";
        QTest::newRow("folder in the middle of the path") << "a/b" << "a";
        QTest::newRow("the file itself") << "a/b/x.txt" << "a/b";
    }
    void linksOnTheMediumLeadNowhere()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a/b/x.txt"), "new");
        app.writeFile(QStringLiteral("src/top.txt"), "top");
        // A medium prepared by someone else.
        const QString outside = app.dir() + QStringLiteral("/outside");
        QDir().mkpath(outside);
        QFile victim(outside + QStringLiteral("/x.txt"));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
        victim.close();
        const QString medium = QFile::decodeName(run.medium->path());
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(medium + QLatin1Char('/') + folder));
        const QString target = link.endsWith(QLatin1String(".txt")) ? outside + QStringLiteral("/x.txt") : outside;
        QVERIFY(QFile::link(target, medium + QLatin1Char('/') + link));
        run.start();
        app.modals.answer(QStringLiteral("BOK")); // the file itself is there: replaced
        run.copy();
        QCOMPARE(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"x.txt"_s});
        QCOMPARE(run.medium->read(QStringLiteral("top.txt")), QByteArray("top"));
        QFile check(outside + QStringLiteral("/x.txt"));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep me"));
        if (link.endsWith(QLatin1String(".txt"))) {
            // The link itself was replaced by the file.
            QVERIFY(!QFileInfo(medium + QStringLiteral("/a/b/x.txt")).isSymLink());
            QCOMPARE(run.medium->read(QStringLiteral("a/b/x.txt")), QByteArray("new"));
        } else {
            QCOMPARE(reported(app.prompts.messages, kNameRefused), QStringList{QFile::decodeName(app.path(u"src/a/b/x.txt"_s))});
            QCOMPARE(ReadHistoryLines(run.log), QByteArrayList{HistoryLineOf(app.path(u"src/top.txt"_s))});
        }
    }

    void historyFileThatIsAFifo_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("chosen for a copy run") << true;
        QTest::newRow("picked for a differential copy") << false;
    }
    void historyFileThatIsAFifo()
    {
        QFETCH(bool, copy);
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        const QByteArray fifo = app.path(u"logs/fifo.log"_s);
        QCOMPARE(mkfifo(fifo.constData(), 0644), 0);
        run.start();
        {
            FifoWatchdog watchdog(fifo);
            if (copy) {
                app.prompts.answer(QFile::decodeName(fifo));
                app.choose("MRCopy");
            } else {
                run.diff({QFile::decodeName(fifo)});
            }
        }
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY2(app.prompts.errors.first().contains(QFile::decodeName(fifo)), qPrintable(app.prompts.errors.first()));
        QVERIFY(run.medium->files().isEmpty());
        QVERIFY(!app.state().FRunning);
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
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
        QTemporaryDir place; // outlives the fixture, which unmounts the medium
        auto failing = TestMedium::Failing(place.path() + QStringLiteral("/failing"), 16384, 512);
        if (!failing)
            QSKIP("no loop devices here");
        CopyFixture run(std::move(failing));
        FormFixture& app = run.app;
        QVERIFY(run.medium->mounted());
        // Below the size written past the page cache: the medium fails only when flushed.
        const QByteArray big = app.writeFile(QStringLiteral("src/big.bin"), Content(900 << 10, 4));
        const QByteArray small = app.writeFile(QStringLiteral("src/small.txt"), "small");
        TestMedium good(app.mediaDir() + QStringLiteral("/good"), 8192);
        run.start();
        if (nextMedium) {
            app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
                app.system.remount(app.sourceOf(*run.medium), good.path(), good.device());
            });
        } else {
            app.modals.answer(QStringLiteral("BAbort"));
        }
        run.copy();
        QCOMPARE(app.modals.labels(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        if (nextMedium) {
            QCOMPARE(good.files(), (QStringList{u"big.bin"_s, u"small.txt"_s}));
            QCOMPARE(good.read(QStringLiteral("big.bin")), Content(900 << 10, 4));
            QByteArrayList lines = ReadHistoryLines(run.log);
            std::sort(lines.begin(), lines.end());
            QByteArrayList expected{HistoryLineOf(big), HistoryLineOf(small)};
            std::sort(expected.begin(), expected.end());
            QCOMPARE(lines, expected);
            QCOMPARE(app.prompts.messages, QStringList());
        } else {
            QStringList lost = reported(app.prompts.messages, kNotWritten);
            lost.sort();
            QCOMPARE(lost, (QStringList{QFile::decodeName(big), QFile::decodeName(small)}));
            QVERIFY(!QFile::exists(run.log));
        }
    }

    void masksSelectStarNamesAndNamesWithoutExtension()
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
        QCOMPARE(ReadHistoryLines(run.log).size(), 4);
    }

    void aNameWithALineBreakIsCopiedButNotRecorded()
    {
        CopyFixture run(4096);
        FormFixture& app = run.app;
        const QByteArray odd = app.writeFile(QStringLiteral("src/two\nlines.txt"), "odd");
        const QByteArray plain = app.writeFile(QStringLiteral("src/plain.txt"), "plain");
        run.start();
        run.copy();
        QCOMPARE(run.medium->read(QStringLiteral("two\nlines.txt")), QByteArray("odd"));
        QCOMPARE(ReadHistoryLines(run.log), QByteArrayList{HistoryLineOf(plain)});
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages.first().contains(kNotRecorded + QLatin1Char('\n') + QFile::decodeName(odd)));
    }
};

BRINDLEMAR_TEST_MAIN(CopySafetyTest)
#include "tst_copysafety.moc"
#include "tests/harness/FormState.h"

