// Where the settings live and which files the program dares to open: a settings file that is
// a FIFO, a system-wide install whose folder cannot be written, and one in a system folder
// that root can write.
#include "app/Forms.h"
#include "support/ProgramFiles.h"
#include "tests/harness/FifoWatchdog.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Replaces the text of a field as a user does: select all, then type.
void typeInto(QDialog* d, const char* name, const QString& text)
{
    auto* edit = d->findChild<QLineEdit*>(QLatin1String(name));
    if (!edit)
        qFatal("no control %s", name);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// The user's config folder for the test; restored afterwards.
class ConfigHome {
public:
    explicit ConfigHome(const QString& path) : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }

private:
    QByteArray m_old;
};
}

class SettingsFilesTest : public QObject {
    Q_OBJECT
private slots:
    // One file beside the program when it or its folder can be written; else the file beside
    // the program is only read, under the user's own.
    void settingsFilesOf_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<QString>("file"); // beside the program: none, present (as writable as its folder), writable
        QTest::addColumn<bool>("userFile");
        QTest::newRow("writable folder") << false << "none" << false;
        QTest::newRow("writable folder with a file") << false << "present" << false;
        QTest::newRow("system install") << true << "none" << true;
        QTest::newRow("system install with a shipped file") << true << "present" << true;
        QTest::newRow("writable file in a read-only folder") << true << "writable" << false;
    }
    void settingsFilesOf()
    {
        QFETCH(bool, folderReadOnly);
        QFETCH(QString, file);
        QFETCH(bool, userFile);
        if (!TestMedium::Available())
            QSKIP("no private mount namespace");
        QTemporaryDir dir;
        ConfigHome config(dir.filePath(QStringLiteral("config")));
        TestMedium install(dir.filePath(QStringLiteral("opt")), 1024);
        const QString program = dir.filePath(QStringLiteral("opt/brindlemar"));
        const QString beside = dir.filePath(QStringLiteral("opt/brindlemar.INI"));
        if (file != QLatin1String("none"))
            writeBytes(beside, "[Position]\r\nTop=9\r\n");
        // A file that can be written in a folder that cannot: another file bound over it.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.INI"));
        writeBytes(elsewhere, QByteArray());
        if (file == QLatin1String("writable"))
            QCOMPARE(::mount(QFile::encodeName(elsewhere).constData(), QFile::encodeName(beside).constData(),
                             nullptr, MS_BIND, nullptr), 0);
        QVERIFY(install.setReadOnly(folderReadOnly));

        const SettingsFiles files = SettingsFilesOf(program);
        if (userFile) {
            QCOMPARE(files.shipped, beside);
            QCOMPARE(files.user, dir.filePath(QStringLiteral("config/brindlemar/brindlemar.INI")));
        } else {
            QCOMPARE(files.shipped, QString());
            QCOMPARE(files.user, beside);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("config")))); // made by the first OK
        if (file == QLatin1String("writable"))
            QCOMPARE(::umount(QFile::encodeName(beside).constData()), 0);
    }

    // A program in a system folder never gets its settings beside it, not even for root, who
    // can write there (the tests run as root): they would become every user's defaults.
    void systemFolders_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("/usr/bin") << "/usr/bin/brindlemar";
        QTest::newRow("/usr/local/bin") << "/usr/local/bin/brindlemar";
        QTest::newRow("/bin") << "/bin/brindlemar";
        QTest::newRow("/sbin") << "/sbin/brindlemar";
        QTest::newRow("/opt") << "/opt/brindlemar/brindlemar";
        QTest::newRow("/snap") << "/snap/brindlemar/current/usr/bin/brindlemar";
        QTest::newRow("unclean path") << "/usr/./bin//brindlemar";
    }
    void systemFolders()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        ConfigHome config(dir.filePath(QStringLiteral("config")));
        const SettingsFiles files = SettingsFilesOf(program);
        QCOMPARE(files.shipped, QFileInfo(program).path() + QStringLiteral("/brindlemar.INI"));
        QCOMPARE(files.user, dir.filePath(QStringLiteral("config/brindlemar/brindlemar.INI")));
    }

    // An install the user cannot write (a read-only folder), and one in a system folder that
    // root can write: the shipped file gives the defaults, the user's file is read over it
    // key by key, and every OK writes the user's file only.
    void systemInstall_data()
    {
        QTest::addColumn<QString>("folder"); // of the program, "" for a read-only one of the test's
        QTest::newRow("read-only folder") << "";
        QTest::newRow("system folder, as root") << "/opt";
    }
    void systemInstall()
    {
        QFETCH(QString, folder);
        if (!TestMedium::Available())
            QSKIP("no private mount namespace");
        if (!folder.isEmpty() && (geteuid() != 0 || !QFileInfo(folder).isDir()))
            QSKIP("not root, or no such system folder");
        FormFixture app;
        ConfigHome config(app.dir() + QStringLiteral("/config"));
        const QString user = app.dir() + QStringLiteral("/config/brindlemar/brindlemar.INI");
        // The system folder: a tmpfs over it, in the test's own mount namespace.
        const QString mountPoint = folder.isEmpty() ? app.dir() + QStringLiteral("/opt") : folder;
        TestMedium install(mountPoint, 1024);
        QVERIFY(install.mounted());
        const QString programFolder = folder.isEmpty() ? mountPoint : mountPoint + QStringLiteral("/brindlemar");
        const QString shipped = programFolder + QStringLiteral("/brindlemar.INI");
        const QByteArray shippedBytes("[Program]\r\nListMask=*.txt\r\nLogFolder=/srv/shipped/\r\nFolderSort=1\r\n"
                                      "[Sound]\r\nDiskFullWave=\"/srv/shipped.wav\"\r\nDiskFullBeep=\"s440:100\"\r\n"
                                      "PlayBeep=0\r\n[Position]\r\nWidth=600\r\nHeight=400\r\n");
        writeBytes(shipped, shippedBytes);
        if (folder.isEmpty())
            QVERIFY(install.setReadOnly(true));
        app.setProgramFile(programFolder + QStringLiteral("/brindlemar"));

        // The first start: the shipped values.
        app.start();
        TForm1* f = app.form();
        QCOMPARE(app.masksShown(), QStringList{u"*.txt"_s});
        QCOMPARE(app.programShown().FLogFolder, QStringLiteral("/srv/shipped/"));
        QVERIFY(ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());
        QCOMPARE(app.soundShown().FBeepText, QStringLiteral("s440:100"));
        QCOMPARE(app.soundShown().FWaveFile, QStringLiteral("/srv/shipped.wav"));
        QVERIFY(!app.soundShown().FPlayBeep);
        QCOMPARE(f->size(), QSize(600, 400));

        // OK of the program settings writes the user's file, made with its folder.
        app.modals.answer(u"BOK"_s, [](QDialog* d) { typeInto(d, "EWidth", QStringLiteral("700")); });
        app.choose("MSProgram");
        QVERIFY2(app.prompts.errors.isEmpty(), qPrintable(app.prompts.errors.join(u'\n')));
        QCOMPARE(fileBytes(user), QByteArray("[Position]\r\nLeft=0\r\nTop=0\r\nWidth=700\r\nHeight=400\r\n"
                                             "[Program]\r\nFolderSort=1\r\nLogFolder=/srv/shipped/\r\n"
                                             "VerifyCopies=1\r\nWriteCatalogue=1\r\n"));

        // A key the user's file holds wins, even with an empty value; the others stay shipped.
        writeBytes(user, fileBytes(user).replace("LogFolder=/srv/shipped/", "LogFolder="));
        app.restart();
        f = app.form();
        QCOMPARE(f->size(), QSize(700, 400));
        QCOMPARE(app.programShown().FLogFolder, QString());
        QCOMPARE(app.masksShown(), QStringList{u"*.txt"_s});
        QCOMPARE(app.soundShown().FBeepText, QStringLiteral("s440:100"));

        // OK of the sound settings adds its section to the user's file.
        app.modals.answer(u"BOK"_s, [](QDialog* d) { typeInto(d, "EBeep", QStringLiteral("w1")); });
        app.choose("MSSound");
        QVERIFY2(app.prompts.errors.isEmpty(), qPrintable(app.prompts.errors.join(u'\n')));
        QVERIFY(fileBytes(user).endsWith("[Sound]\r\nDiskFullWave=\"/srv/shipped.wav\"\r\nDiskFullBeep=\"w1\"\r\n"
                                         "PlayBeep=0\r\nDelaySecond=0\r\n"));
        app.restart();
        QCOMPARE(app.soundShown().FBeepText, QStringLiteral("w1"));
        QCOMPARE(fileBytes(shipped), shippedBytes);
        QCOMPARE(QDir(programFolder).entryList(QDir::Files | QDir::Hidden), QStringList{u"brindlemar.INI"_s});
    }

    // The help text lies beside the program, or where an install puts it.
    void helpFilePath_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beside the program") << true << false << "usr/bin/Brindlemar.TXT";
        QTest::newRow("installed") << false << true << "usr/share/doc/brindlemar/Brindlemar.TXT";
        QTest::newRow("both: beside") << true << true << "usr/bin/Brindlemar.TXT";
        QTest::newRow("neither: beside") << false << false << "usr/bin/Brindlemar.TXT";
    }
    void helpFilePath()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("usr/bin")));
        if (beside)
            writeBytes(dir.filePath(QStringLiteral("usr/bin/Brindlemar.TXT")), "help");
        if (installed)
            writeBytes(dir.filePath(QStringLiteral("usr/share/doc/brindlemar/Brindlemar.TXT")), "help");
        QCOMPARE(HelpFilePath(dir.filePath(QStringLiteral("usr/bin/brindlemar"))), dir.filePath(expected));
    }

    // Opening a FIFO for reading blocks until someone writes to it: the program would hang at
    // start. It is refused as an unreadable settings file, and the defaults apply.
    void fifoAtStart()
    {
        FormFixture app;
        QCOMPARE(mkfifo(QFile::encodeName(app.settingsFile()).constData(), 0600), 0);
        {
            FifoWatchdog watchdog(app.settingsFile());
            app.start();
            QVERIFY2(!watchdog.fired(), "start-up blocked opening the FIFO");
        }
        QCOMPARE(app.prompts.errors, QStringList{QStringLiteral("設定ﾌｧｲﾙ %1 を読めません").arg(app.settingsFile())});
        QCOMPARE(app.masksShown(), QStringList{u"*.*"_s});
        QCOMPARE(app.form()->size(), QSize(560, 340));
    }

    // OK in either dialog neither blocks on the FIFO nor replaces it; it reports that the
    // file cannot be written, and the values are applied all the same.
    void fifoAtOk_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("program settings") << "MSProgram";
        QTest::newRow("sound settings") << "MSSound";
    }
    void fifoAtOk()
    {
        QFETCH(QString, menuItem);
        FormFixture app;
        const QByteArray fifo = QFile::encodeName(app.settingsFile());
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        FifoWatchdog watchdog(app.settingsFile());
        app.start();
        app.prompts.errors.clear();
        app.modals.answer(u"BOK"_s);
        app.choose(menuItem.toLatin1().constData());
        QVERIFY2(!watchdog.fired(), "OK blocked opening the FIFO");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.prompts.errors, QStringList{QStringLiteral("設定ﾌｧｲﾙ %1 に書き込めません").arg(app.settingsFile())});
        struct stat st;
        QCOMPARE(lstat(fifo.constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }
};

BRINDLEMAR_TEST_MAIN(SettingsFilesTest)
#include "tst_settingsfiles.moc"
