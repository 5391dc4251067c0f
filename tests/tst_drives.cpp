// The destination drive (the room per medium) and the Run menu's enabling.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace {
const qint64 kFloppyBytes = 1440 * 1024;

QByteArray settings(qint64 room, bool logFolder = false)
{
    QByteArray text = "[Program]\r\nDefaultDiskFreeSpace=" + QByteArray::number(room) + "\r\n";
    if (logFolder)
        text += "LogFolder=/var/tmp/history/\r\n";
    return text;
}

// The Run menu as it shows when opened: which of its items are offered.
struct RunMenu {
    bool copy, diffCopy, eject, size;
    bool operator==(const RunMenu&) const = default;
};

char* toString(const RunMenu& m)
{
    return qstrdup(QStringLiteral("copy %1 diff %2 eject %3 size %4")
                       .arg(m.copy).arg(m.diffCopy).arg(m.eject).arg(m.size).toLatin1().constData());
}

RunMenu openRunMenu(const FormFixture& app)
{
    QMenu* menu = app.menu("MExecute");
    emit menu->aboutToShow();
    auto offered = [&](const char* name) {
        const QAction* item = app.action(name);
        return item->isEnabled() && item->isVisible();
    };
    RunMenu shown{offered("MRCopy"), offered("MRDiffCopy"), offered("MEEject"), offered("MEFileSize")};
    emit menu->aboutToHide();
    return shown;
}

// The window of the Run menu's tests while busy: a stick chosen, and a source of one file.
// False when no medium can be mounted here.
bool startReadyToCopy(FormFixture& app)
{
    if (!app.addMedium(u"STICK"_s, 1440).mounted())
        return false;
    app.writeFile(u"src/f"_s, "data");
    app.start();
    app.chooseSource(app.dir() + QStringLiteral("/src"));
    app.chooseDrive(0);
    return true;
}

int driveIndex(const FormFixture& app, const TestMedium& medium)
{
    return app.driveRow(medium);
}
}
Q_DECLARE_METATYPE(RunMenu)

class DrivesTest : public QObject {
    Q_OBJECT
private slots:
    void runMenuWhenIdle_data()
    {
        QTest::addColumn<bool>("drive");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("logFolder");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<RunMenu>("shown");
        QTest::newRow("nothing chosen") << false << false << true << false << RunMenu{false, false, false, true};
        QTest::newRow("rows but no drive") << false << true << true << false << RunMenu{false, false, false, true};
        QTest::newRow("a drive but no rows") << true << false << true << false << RunMenu{false, false, true, true};
        QTest::newRow("drive and rows, no history folder") << true << true << false << false
                                                           << RunMenu{true, false, true, true};
        QTest::newRow("drive, rows and history folder") << true << true << true << false
                                                        << RunMenu{true, true, true, true};
        QTest::newRow("sizes known") << true << true << true << true << RunMenu{true, true, true, false};
    }
    void runMenuWhenIdle()
    {
        QFETCH(bool, drive);
        QFETCH(bool, rows);
        QFETCH(bool, logFolder);
        QFETCH(bool, sized);
        QFETCH(RunMenu, shown);
        FormFixture app(settings(0, logFolder));
        TestMedium& medium = app.addMedium(u"STICK"_s, 1440);
        if (!medium.mounted())
            QSKIP("cannot mount media here");
        app.writeFile(u"src/a/f"_s, "data");
        app.start();
        if (rows)
            app.chooseSource(app.dir() + QStringLiteral("/src"));
        if (drive)
            app.chooseDrive(0);
        if (sized)
            app.choose("MEFileSize");
        QCOMPARE(openRunMenu(app), shown);
    }

    // While a copy runs, the Run menu offers only Abort, also after Abort was chosen and the
    // run is still winding down; once the run has ended the items come back.
    void runMenuWhileCopying()
    {
        FormFixture app(settings(0, true));
        if (!startReadyToCopy(app))
            QSKIP("cannot mount media here");
        QList<RunMenu> during;
        bool abortOffered = false;
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            during << openRunMenu(app);
            abortOffered = app.action("MEAbort")->isEnabled();
            app.choose("MEAbort");
            during << openRunMenu(app); // the run still winds down
        };
        app.choose("MRCopy");
        QCOMPARE(during, (QList<RunMenu>{{false, false, false, false}, {false, false, false, false}}));
        QVERIFY(abortOffered);
        // The run has ended.
        QCOMPARE(openRunMenu(app), (RunMenu{true, true, true, true}));
    }

    // Opening the Run menu during a size calculation offers neither copy nor eject.
    void runMenuWhileSizing()
    {
        FormFixture app(settings(0, true));
        if (!startReadyToCopy(app))
            QSKIP("cannot mount media here");
        // The calculation goes on its own thread: the window is sizing until its end is told.
        app.action("MEFileSize")->trigger();
        QCOMPARE(openRunMenu(app), (RunMenu{false, false, false, false}));
        QVERIFY(app.action("MEFileSizeStop")->isVisible());
        app.awaitIdle();
        QVERIFY(app.sizesKnown());
        QCOMPARE(openRunMenu(app), (RunMenu{true, true, true, false}));
        // A new source folder makes the sizes unknown again.
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        QCOMPARE(openRunMenu(app), (RunMenu{true, true, true, true}));
    }

    // The room per medium is the capacity of the whole medium, whatever is on it (the summary
    // estimates media for 2,000,000 bytes).
    void capacityOfTheWholeMedium()
    {
        FormFixture app(settings(1000));
        TestMedium& empty = app.addMedium(u"EMPTY"_s, 2880);
        TestMedium& full = app.addMedium(u"FULL"_s, 1440);
        if (!empty.mounted() || !full.mounted())
            QSKIP("cannot mount media here");
        QFile filler(QFile::decodeName(full.path()) + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(2 * kFloppyBytes, 'f')); // fails when the medium is full
        filler.close();
        QVERIFY(QStorageInfo(QFile::decodeName(full.path())).bytesFree() < 8192);
        app.writeFile(u"src/f"_s, QByteArray(2000000, 'x'));
        app.start();
        TForm1* f = app.form();
        app.chooseDrive(driveIndex(app, empty));
        QCOMPARE(app.status(), QStringLiteral("File Mask : *.*")); // no sizes, no summary

        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 2,000,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
        app.chooseDrive(driveIndex(app, full)); // its free space would need hundreds
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 2,000,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 2 枚"));
        app.chooseDrive(driveIndex(app, empty));
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 2,000,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), driveIndex(app, empty));
    }

    void choosingADriveRefreshesTheSummary()
    {
        FormFixture app(settings(1000));
        TestMedium& medium = app.addMedium(u"STICK"_s, 1440);
        if (!medium.mounted())
            QSKIP("cannot mount media here");
        app.writeFile(u"src/f"_s, QByteArray(2000, 'x'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 3 枚"));
        app.chooseDrive(0);
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
    }

    // A drive whose medium cannot be read is left unchosen, silently; the room per medium
    // stays what it was.
    void unreadableMedium_data()
    {
        QTest::addColumn<bool>("stillListed");
        QTest::newRow("unmounted, the mount table not yet updated") << true;
        QTest::newRow("gone from the mount table") << false;
    }
    void unreadableMedium()
    {
        QFETCH(bool, stillListed);
        FormFixture app(settings(0, true));
        TestMedium& gone = app.addMedium(u"GONE"_s, 1440);
        TestMedium& good = app.addMedium(u"GOOD"_s, 2880);
        if (!gone.mounted() || !good.mounted())
            QSKIP("cannot mount media here");
        // More than the gone medium holds, less than the good one.
        app.writeFile(u"src/f"_s, QByteArray(kFloppyBytes + 2000, 'x'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        TForm1* f = app.form();
        app.chooseDrive(driveIndex(app, good));
        app.choose("MEFileSize");
        const QString summary = app.status();
        QCOMPARE(summary, QStringLiteral("1 ﾌｧｲﾙ 1,476,560 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));

        QVERIFY(gone.unmount());
        if (!stillListed) {
            app.system.removeMount(app.sourceOf(gone));
            app.system.write();
        }
        app.chooseDrive(driveIndex(app, gone));
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), -1);
        QCOMPARE(app.status(), summary);
        QCOMPARE(app.summary(), summary); // the good medium's room
        QVERIFY(app.prompts.errors.isEmpty());
        QCOMPARE(openRunMenu(app), (RunMenu{false, false, false, false}));
    }
};

BRINDLEMAR_TEST_MAIN(DrivesTest)
#include "tst_drives.moc"
