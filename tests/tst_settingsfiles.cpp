// Where the settings live and which files the program dares to open: a settings file that is
// a FIFO, and a system-wide install whose folder cannot be written.
#include "app/Forms.h"
#include "tests/harness/FifoWatchdog.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

class SettingsFilesTest : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(app.form()->FMaskList, QStringList{"*.*"});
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
        app.modals.answer("BOK");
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
