// The destination list follows the mount table: media mounted after the start are offered,
// unmounted ones leave, and a busy window keeps its list until it is idle again; the run
// copies onto the drive chosen there.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
int rowOf(const FormFixture& app, const TestMedium& medium)
{
    return app.driveRow(medium);
}

QString chosenText(const FormFixture& app)
{
    return app.widget<QComboBox>("CBCopyTo")->currentIndex() < 0 ? QString() : app.widget<QComboBox>("CBCopyTo")->currentText();
}

bool copyOffered(const FormFixture& app)
{
    QMenu* menu = app.menu("MExecute");
    emit menu->aboutToShow();
    const bool offered = app.action("MRCopy")->isEnabled();
    emit menu->aboutToHide();
    return offered;
}
}

class DriveListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // The kernel's word that the mount table changed is enough: no restart, no click.
    void mediaMountedAndUnmountedWhileTheWindowIsOpen()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app("[Program]\r\nDefaultDiskFreeSpace=1000\r\n", QDBusConnection::sessionBus(),
                        FormFixture::Drives::RealSystem);
        app.writeFile(QStringLiteral("src/a.txt"), QByteArray(2000, 'a'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        TForm1* f = app.form();

        TestMedium& stick = app.addLoopMedium(QStringLiteral("STICK"), 1024);
        QVERIFY(stick.mounted());
        QTRY_VERIFY(rowOf(app, stick) >= 0);
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), -1);
        app.chooseDrive(rowOf(app, stick));
        QCOMPARE(app.chosenMountPoint(), stick.path());
        const QString summary = app.status();
        QCOMPARE(summary, QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚")); // the stick's room

        TestMedium& card = app.addLoopMedium(QStringLiteral("CARD"), 2048);
        QTRY_VERIFY(rowOf(app, card) >= 0);
        QCOMPARE(app.chosenMountPoint(), stick.path());

        // The chosen medium unmounted: it leaves the list and no drive is chosen.
        QVERIFY(stick.unmount());
        QTRY_VERIFY(rowOf(app, stick) < 0);
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), -1);
        QVERIFY(rowOf(app, card) >= 0);
        QCOMPARE(app.summary(), summary); // the room stays the stick's
        QVERIFY(!copyOffered(app));
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // With no drive chosen the list says why the Run items are grey: no removable medium
    // was found, or none is chosen; screen readers read the same.
    void noDriveChosenIsTold()
    {
        FormFixture app;
        app.writeFile(u"src/a/f"_s, "data");
        app.start();
        app.chooseSource(app.dir() + u"/src"_s);
        auto* box = app.widget<QComboBox>("CBCopyTo");
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(box);
        QVERIFY(told);
        const QString none = u"ﾘﾑｰﾊﾞﾌﾞﾙﾒﾃﾞｨｱが見つかりません"_s;
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->placeholderText(), none);
        QCOMPARE(told->text(QAccessible::Value), none);
        QVERIFY(!copyOffered(app));

        TestMedium stick(app.dir() + u"/media/A"_s, 1440);
        if (!stick.mounted())
            QSKIP("cannot mount media here");
        app.system.addUsbStick("sdx1", "usb1/1-9", stick.path(), stick.device());
        box->showPopup(); // the drives read again
        box->hidePopup();
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(told->text(QAccessible::Value), u"ｺﾋﾟｰ先のﾄﾞﾗｲﾌﾞを選んでください"_s);
        app.chooseDrive(0);
        QCOMPARE(told->text(QAccessible::Value), app.driveTexts().first());
        QVERIFY(copyOffered(app));

        app.system.removeMount("/dev/sdx1");
        box->showPopup();
        box->hidePopup();
        QCOMPARE(box->count(), 0);
        QCOMPARE(told->text(QAccessible::Value), none);
        QVERIFY(!copyOffered(app));
    }

    // Opening the drop-down reads the drives again, whether or not a change was signalled.
    void dropDownReadsTheDrivesAgain()
    {
        FormFixture app;
        TestMedium& first = app.addMedium(QStringLiteral("B"), 1440);
        if (!first.mounted())
            QSKIP("cannot mount media here");
        app.start();
        QCOMPARE(app.driveMountPoints(), QByteArrayList{first.path()});
        TestMedium stick(app.dir() + QStringLiteral("/media/A"), 1440);
        app.system.addUsbStick("sdx1", "usb1/1-9", stick.path(), stick.device());
        QCOMPARE(app.driveTexts().size(), 1);
        app.widget<QComboBox>("CBCopyTo")->showPopup();
        QCOMPARE(app.driveMountPoints(), (QByteArrayList{stick.path(), first.path()}));
        app.widget<QComboBox>("CBCopyTo")->hidePopup();
    }

    // A drive listed before the chosen one moves its row, not the choice; a new medium in
    // the chosen drive's slot keeps it chosen, under its new mount point.
    void chosenDriveStaysChosen()
    {
        FormFixture app("[Program]\r\nDefaultDiskFreeSpace=1000\r\n");
        TestMedium& chosen = app.addMedium(QStringLiteral("M"), 1440);
        if (!chosen.mounted())
            QSKIP("cannot mount media here");
        app.writeFile(QStringLiteral("src/a.txt"), QByteArray(2000, 'a'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        app.chooseDrive(0);
        TForm1* f = app.form();
        const QString status = app.status();
        QCOMPARE(status, QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚")); // the medium's room
        TestMedium before(app.dir() + QStringLiteral("/media/A"), 2880);
        app.system.addUsbStick("sdx1", "usb1/1-9", before.path(), before.device());
        app.mountsChanged();
        QCOMPARE(app.driveTexts().size(), 2);
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), 1);
        QCOMPARE(app.chosenMountPoint(), chosen.path());

        TestMedium next(app.dir() + QStringLiteral("/media/Z"), 1440);
        QVERIFY(chosen.unmount());
        app.system.remount(app.sourceOf(chosen), next.path(), next.device());
        app.mountsChanged();
        QCOMPARE(chosenText(app), QFile::decodeName(next.path()) + QStringLiteral(" (1.4 MB)"));
        QCOMPARE(app.chosenMountPoint(), next.path());
        QCOMPARE(app.status(), status);
        QCOMPARE(app.summary(), status);
    }

    void chosenMediumGone()
    {
        FormFixture app("[Program]\r\nDefaultDiskFreeSpace=1000\r\n");
        TestMedium& gone = app.addMedium(QStringLiteral("GONE"), 1440);
        TestMedium& stays = app.addMedium(QStringLiteral("STAYS"), 1440);
        if (!gone.mounted() || !stays.mounted())
            QSKIP("cannot mount media here");
        app.writeFile(QStringLiteral("src/a.txt"), QByteArray(2000, 'a'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        app.chooseDrive(rowOf(app, gone));
        const QString summary = app.status();
        QCOMPARE(summary, QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
        QVERIFY(gone.unmount());
        app.system.removeMount(app.sourceOf(gone));
        app.mountsChanged();
        QCOMPARE(app.driveMountPoints(), QByteArrayList{stays.path()});
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentIndex(), -1);
        QCOMPARE(app.summary(), summary);
        QVERIFY(!copyOffered(app));
    }

    // Of two drives, the run takes the one chosen in the drop-down, whose row keeps its text.
    void copyGoesToTheChosenDrive()
    {
        FormFixture app("[Sound]\r\nDiskFullBeep=\"s440:10\"\r\n");
        TestMedium& first = app.addMedium(QStringLiteral("FIRST"), 1024);
        TestMedium& second = app.addMedium(QStringLiteral("SECOND"), 1024);
        if (!first.mounted() || !second.mounted())
            QSKIP("cannot mount media here");
        app.writeFile(QStringLiteral("src/a/1.txt"), "1");
        app.writeFile(QStringLiteral("src/2.txt"), "2");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        QComboBox* box = app.widget<QComboBox>("CBCopyTo");
        const QString chosen = QFile::decodeName(second.path()) + u" (1.0 MB)"_s;
        QVERIFY(rowOf(app, first) >= 0);
        app.chooseDrive(rowOf(app, second));
        QCOMPARE(app.chosenMountPoint(), second.path());
        QCOMPARE(box->currentText(), chosen);
        app.modals.answerAlways(QStringLiteral("BAbort")); // the exchange dialog, should it come
        app.choose("MRCopy");
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(second.files(), (QStringList{u"2.txt"_s, u"a/1.txt"_s}));
        QCOMPARE(first.files(), QStringList());
        QCOMPARE(box->currentText(), chosen);
    }

    // While a copy or a size calculation runs, changes of the mount table wait: the list and
    // the run's drive stay as they are, and the list catches up once the window is idle.
    void listWaitsWhileBusy_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("copy run") << "MRCopy";
        QTest::newRow("size calculation") << "MEFileSize";
    }
    void listWaitsWhileBusy()
    {
        QFETCH(QString, command);
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("M"), 4096);
        if (!medium.mounted())
            QSKIP("cannot mount media here");
        for (int i = 0; i < 3; ++i)
            app.writeFile(QStringLiteral("src/d%1/f.txt").arg(i), "data");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        TestMedium other(app.dir() + QStringLiteral("/media/A"), 1440);
        const QStringList before = app.driveTexts();
        QStringList during;
        QByteArray chosenDuring;
        bool changed = false;
        auto change = [&] {
            if (changed)
                return;
            changed = true;
            app.system.addUsbStick("sdx1", "usb1/1-9", other.path(), other.device());
            app.mountsChanged();
            app.widget<QComboBox>("CBCopyTo")->showPopup();
            app.widget<QComboBox>("CBCopyTo")->hidePopup();
            during = app.driveTexts();
            chosenDuring = app.chosenMountPoint();
        };
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { change(); };
        if (command == QLatin1String("MEFileSize")) {
            // The calculation goes on its own thread: the window is sizing until its end is told.
            app.action("MEFileSize")->trigger();
            change();
            app.awaitIdle();
        } else {
            app.choose("MRCopy");
        }
        QVERIFY(changed);
        QCOMPARE(during, before);
        QCOMPARE(chosenDuring, medium.path());
        QCOMPARE(app.driveMountPoints(), (QByteArrayList{other.path(), medium.path()}));
        QCOMPARE(app.chosenMountPoint(), medium.path());
        if (command == QLatin1String("MRCopy"))
            QCOMPARE(medium.files().size(), 3);
    }

    // Each row tells the medium by its label and size beside its mount point; the label and
    // UUID come from udev's links where udev has made them, else from the file system's
    // first blocks. Choosing the row chooses the mount point.
    void rowsTellTheMediumByName_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArrayList>("links");   // "KIND NAME" to the medium's device
        QTest::addColumn<bool>("fatOnDevice");       // the device node holds a FAT file system
        QTest::addColumn<QString>("about");          // the row's text after the mount point
        QTest::addColumn<QString>("uuid");
        const int tmpfs = TestMedium::Tmpfs;
        QTest::newRow("udev's links") << tmpfs << QByteArrayList{"by-label LINKED", "by-uuid 9999-0000"} << true
                                      << u" (LINKED, 1.4 MB)"_s << u"9999-0000"_s;
        QTest::newRow("a label that udev escaped") << tmpfs << QByteArrayList{"by-label MY\\x20STICK"} << false
                                                   << u" (MY STICK, 1.4 MB)"_s << QString();
        QTest::newRow("no links: the file system's first blocks") << tmpfs << QByteArrayList() << true
                                                                  << u" (FROMDISK, 1.4 MB)"_s << u"1234-ABCD"_s;
        QTest::newRow("links without a label: the size only") << tmpfs << QByteArrayList{"by-uuid 9999-0000"} << true
                                                              << u" (1.4 MB)"_s << u"9999-0000"_s;
        QTest::newRow("nothing known but the size") << tmpfs << QByteArrayList() << false << u" (1.4 MB)"_s << QString();
        // fusefat tells no size.
        QTest::newRow("a label, no size") << int(TestMedium::Floppy) << QByteArrayList{"by-label FLOPPY"} << false
                                          << u" (FLOPPY)"_s << QString();
        QTest::newRow("neither label nor size") << int(TestMedium::Floppy) << QByteArrayList() << false << QString()
                                                << QString();
    }
    void rowsTellTheMediumByName()
    {
        QFETCH(int, kind);
        QFETCH(QByteArrayList, links);
        QFETCH(bool, fatOnDevice);
        QFETCH(QString, about);
        QFETCH(QString, uuid);
        FormFixture app;
        TestMedium& medium = app.addMedium(u"USB"_s, 1440, TestMedium::Kind(kind));
        if (!medium.mounted())
            QSKIP("cannot mount media here");
        const QString node = app.system.devRoot() + u"/sdb1"_s;
        if (fatOnDevice)
            QVERIFY(RunSystemTool(u"mkfs.fat"_s, {u"-C"_s, u"-n"_s, u"FROMDISK"_s, u"-i"_s, u"1234ABCD"_s, node, u"1440"_s}));
        for (const QByteArray& link : std::as_const(links))
            app.system.addDiskLink(link.split(' ')[0], link.split(' ')[1], "sdb1");
        app.start();
        QCOMPARE(app.driveTexts(), QStringList{QFile::decodeName(medium.path()) + about});
        QCOMPARE(app.port.RemovableDrives().value(0).uuid, uuid);
        app.chooseDrive(0);
        QCOMPARE(app.chosenMountPoint(), medium.path());
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentText(), app.driveTexts().first());
    }
};

BRINDLEMAR_TEST_MAIN(DriveListTest)
#include "tst_drivelist.moc"
