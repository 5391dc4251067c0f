// Ejecting the chosen drive's medium through UDisks2, answered by a stand-in on a private bus.
#include "app/Forms.h"
#include "dialogs/TFDiskEject.h"
#include "support/misc.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "tests/harness/UDisksStandIn.h"
#include "winglue/UDisksEject.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
// The window's texts are compared character by character, so the half-width kana count. The first
// is expected for a refused call, a drive taken for a fixed one and a pulled medium, the second
// only where no UDisks2 answers.
const QString kEjectFailed = QStringLiteral("ｲｼﾞｪｸﾄできませんでした");
const QString kNoUDisks = QStringLiteral("UDisks2 がないのでｲｼﾞｪｸﾄできません");
}

class EjectTest : public QObject {
    Q_OBJECT
    OnPrivateBus<UDisksStandIn> m_udisks;

    const QDBusConnection& bus() const { return m_udisks.bus(); }

    // A window with one stick (/dev/sdb1) chosen; UDisks2 serves Devices on the private bus.
    std::unique_ptr<FormFixture> windowWithChosenStick(const QStringList& devices,
                                                       const QStringList& failing = {})
    {
        // An empty device list leaves the service unstarted, which is how the rows without UDisks2
        // are made; failing has no effect then. It ends with qFatal because QVERIFY returns
        // without a value and cannot stand in a function that returns one.
        if (!devices.isEmpty() && !m_udisks->start(devices, failing))
            qFatal("the UDisks2 stand-in did not come up");
        auto app = std::make_unique<FormFixture>(QByteArray(), bus());
        // The medium is there before start() and becomes entry 0 of the drive list. Its source is
        // /dev/sdb1, so the device lists must use that name for the service to know it.
        app->addMedium(QStringLiteral("USB"), 1440);
        app->start();
        app->chooseDrive(0);
        return app;
    }

private slots:
    void initTestCase()
    {
        // open() gives back an error text, empty on success. A skip here skips every test of the
        // class, so a machine without a private bus reports no failures.
        if (const QString error = m_udisks.open(); !error.isEmpty())
            QSKIP(qPrintable(error));
    }

    // Runs after each data row too, so no devices or refusals carry over to the next start(), and
    // a test that starts nothing finds no service.
    void cleanup() { m_udisks->stop(); }

    void ejectThroughUDisks_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<bool>("ejected");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        // The unmount goes to the partition, sdb1, the power off to the whole drive, sdb. The
        // fixed disk beside it must not appear in the log.
        QTest::newRow("stick: unmounted, then powered off")
            << QStringList{u"/dev/sdb1=stick"_s, u"/dev/sda1=fixed"_s} << none << QByteArray("/dev/sdb1")
            << true << QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s};
        QTest::newRow("card reader: unmounted, then ejected")
            << QStringList{u"/dev/sdc1=reader"_s} << none << QByteArray("/dev/sdc1") << true
            << QStringList{u"Unmount sdc1"_s, u"Eject sdc"_s};
        // A refused Eject is not the end: PowerOff is tried next, and its success alone makes the
        // result true.
        QTest::newRow("card reader that cannot eject is powered off")
            << QStringList{u"/dev/sdc1=reader"_s} << QStringList{u"Eject"_s} << QByteArray("/dev/sdc1")
            << true << QStringList{u"Unmount sdc1"_s, u"Eject sdc"_s, u"PowerOff sdc"_s};
        // The refusal has to come before the first call. If the drive were checked only after the
        // unmount, the log would hold "Unmount sda1".
        QTest::newRow("fixed disk: nothing unmounted")
            << QStringList{u"/dev/sda1=fixed"_s, u"/dev/sdb1=stick"_s} << none << QByteArray("/dev/sda1")
            << false << none;
        QTest::newRow("block device without a drive: nothing unmounted")
            << QStringList{u"/dev/loop0=loop"_s} << none << QByteArray("/dev/loop0") << false << none;
        QTest::newRow("device UDisks2 does not know")
            << QStringList{u"/dev/sdb1=stick"_s} << none << QByteArray("/dev/sdz1") << false << none;
        // After a refused unmount nothing else may be called, since cutting the power under a
        // mounted file system can lose data.
        QTest::newRow("unmount refused: the stick stays powered")
            << QStringList{u"/dev/sdb1=stick"_s} << QStringList{u"Unmount"_s} << QByteArray("/dev/sdb1")
            << false << QStringList{u"Unmount sdb1"_s};
        // The result is false although the unmount worked: the stick is not ejected until its
        // power is off. Unlike the reader's Eject, a failed PowerOff has no second way.
        QTest::newRow("power off fails")
            << QStringList{u"/dev/sdb1=stick"_s} << QStringList{u"PowerOff"_s} << QByteArray("/dev/sdb1")
            << false << QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s};
    }
    void ejectThroughUDisks()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, failing);
        QFETCH(QByteArray, device);
        QFETCH(bool, ejected);
        QFETCH(QStringList, calls);
        QVERIFY(m_udisks->start(devices, failing));
        QCOMPARE(UDisksEject(bus(), device), ejected);
        // The whole list is compared, so a call too many or in another order fails the row even
        // when the result is right.
        QCOMPARE(m_udisks->calls(), calls);
    }

    void ejectedStickIsGone()
    {
        QVERIFY(m_udisks->start({u"/dev/sdb1=stick"_s}));
        QVERIFY(UDisksEject(bus(), "/dev/sdb1"));
        // The second try finds no such device any more. The log below still holds only the two
        // calls of the first.
        QVERIFY(!UDisksEject(bus(), "/dev/sdb1"));
        QCOMPARE(m_udisks->calls(), (QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s}));
    }

    void noServiceOrNoBus()
    {
        // The bus is up but nothing was started on it; the next line uses a connection name that
        // was never opened. Both must come back with false.
        QVERIFY(!UDisksEject(bus(), "/dev/sdb1"));
        QVERIFY(!UDisksEject(QDBusConnection(QStringLiteral("never connected")), "/dev/sdb1"));
    }

    // The port ejects only what its drive table lists as removable, whatever UDisks2 says.
    void portEjectsOnlyListedRemovableDrives()
    {
        // sda1 is given as a reader, which UDisksEject would eject if asked. So a refusal of it
        // below can only come from the port.
        QVERIFY(m_udisks->start({u"/dev/sda1=reader"_s, u"/dev/sdb1=stick"_s}));
        FormFixture app(QByteArray(), bus());
        TestMedium& stick = app.addMedium(QStringLiteral("USB"), 1440);
        app.system.addBlockDevice("sda1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0",
                                  true, "0");
        app.system.addMount(app.path(u"data"_s), "/dev/sda1", "ext4", makedev(8, 1));
        // Three refusals: a mounted folder whose drive is not listed as removable, a path where
        // nothing is mounted, and an empty path. The empty log after them shows that UDisks2 was
        // not even asked.
        QVERIFY(!EjectMedia(app.port, app.path(u"data"_s)));
        QVERIFY(!EjectMedia(app.port, app.path(u"nowhere"_s)));
        QVERIFY(!EjectMedia(app.port, QByteArray()));
        QCOMPARE(m_udisks->calls(), QStringList());
        QVERIFY(EjectMedia(app.port, stick.path()));
        QCOMPARE(m_udisks->calls(), (QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s}));
    }

    void menuEjectSucceeds()
    {
        auto app = windowWithChosenStick({u"/dev/sdb1=stick"_s});
        TForm1* f = app->form();
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), 0);
        // 2,000,000 bytes do not fit on one 1440 medium, so the status counts two. This gives the
        // status line a text that depends on the stick's room and must outlive the eject.
        app->writeFile(u"src/f"_s, QByteArray(2000000, 'x'));
        app->chooseSource(app->dir() + u"/src"_s);
        app->choose("MEFileSize");
        const QString status = app->status();
        QCOMPARE(status, QStringLiteral("1 ﾌｧｲﾙ 2,000,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 2 枚")); // the stick's room
        app->choose("MEEject");
        QCOMPARE(m_udisks->calls(), (QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s}));
        // A successful eject takes back the choice (-1) but keeps the drive's entry in the list,
        // so that the next medium can be chosen there.
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), -1);
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->count(), 1);
        QCOMPARE(app->status(), status);
        QCOMPARE(app->summary(), status); // the ejected medium's room, still
        QVERIFY(app->prompts.errors.isEmpty());
    }

    void menuEjectFails_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("status");
        QTest::newRow("unmount refused") << QStringList{u"/dev/sdb1=stick"_s} << QStringList{u"Unmount"_s} << kEjectFailed;
        QTest::newRow("power off fails") << QStringList{u"/dev/sdb1=stick"_s} << QStringList{u"PowerOff"_s} << kEjectFailed;
        // The port lists the drive as removable while the service calls it fixed, so the request
        // gets past the port and fails further down.
        QTest::newRow("UDisks2 takes the drive for a fixed one") << QStringList{u"/dev/sdb1=fixed"_s} << QStringList() << kEjectFailed;
        QTest::newRow("no UDisks2 on the bus") << QStringList() << QStringList() << kNoUDisks;
    }
    void menuEjectFails()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, failing);
        QFETCH(QString, status);
        auto app = windowWithChosenStick(devices, failing);
        TForm1* f = app->form();
        app->choose("MEEject");
        // Exactly one request reached the port: the failure comes from below the menu, and the
        // menu does not try again.
        QCOMPARE(app->port.callsOf(QStringLiteral("eject")).size(), 1);
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), 0);
        QCOMPARE(app->status(), status);
        QVERIFY(app->prompts.errors.isEmpty());
    }

    // Another medium in the chosen drive, mounted elsewhere: that one is ejected, and no other
    // drive's medium that took over the old mount point.
    void menuEjectFollowsTheMediumInTheSlot()
    {
        // The service knows both sticks, so an eject of the wrong one would succeed and show in
        // the log as sdc1.
        QVERIFY(m_udisks->start({u"/dev/sdb1=stick"_s, u"/dev/sdc1=stick"_s}));
        FormFixture app(QByteArray(), bus());
        TestMedium& first = app.addMedium(QStringLiteral("A"), 1440);
        TestMedium& second = app.addMedium(QStringLiteral("B"), 1440);
        app.start();
        app.chooseDrive(0);
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentData().value<RemovableDrive>().source, QByteArray("/dev/sdb1"));
        // The chosen slot's new medium now shows at B; the other drive's one at A.
        app.system.remount("/dev/sdb1", second.path(), second.device());
        // Path and device number have changed places together, so only the source still tells the
        // slots apart. Going by the remembered mount point would find /dev/sdc1.
        app.system.remount("/dev/sdc1", first.path(), first.device());
        app.choose("MEEject");
        QCOMPARE(m_udisks->calls(), (QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s}));
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentIndex(), -1);
    }

    void menuEjectWithTheMediumPulled()
    {
        auto app = windowWithChosenStick({u"/dev/sdb1=stick"_s});
        app->system.removeMount("/dev/sdb1");
        app->choose("MEEject");
        QCOMPARE(m_udisks->calls(), QStringList());
        QCOMPARE(app->widget<QComboBox>("CBCopyTo")->currentIndex(), 0);
        QCOMPARE(app->status(), kEjectFailed);
    }

    // The exchange dialog's eject: its button greys after one press; the cause line tells a
    // failed eject, and why when UDisks2 is missing, as the status line does.
    void exchangeDialogEjects_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("told"); // empty: the cause line and the status line stay
        QTest::newRow("ejected") << QStringList{u"/dev/sdb1=stick"_s} << QStringList()
                                 << QStringList{u"Unmount sdb1"_s, u"PowerOff sdb"_s} << QString();
        QTest::newRow("unmount refused") << QStringList{u"/dev/sdb1=stick"_s} << QStringList{u"Unmount"_s}
                                         << QStringList{u"Unmount sdb1"_s} << kEjectFailed;
        QTest::newRow("no UDisks2 on the bus") << QStringList() << QStringList() << QStringList() << kNoUDisks;
    }
    void exchangeDialogEjects()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, calls);
        QFETCH(QString, told);
        auto app = windowWithChosenStick(devices, failing);
        const QString status = app->status();
        const QString cause = QStringLiteral("ﾒﾃﾞｨｱがいっぱいです");
        bool disabledAfterEject = false;
        QString causeAfterEject;
        // Set up before Ask, which returns only when the dialog is answered. A failed check in
        // here leaves just this function, so the results go out through locals and are checked
        // afterwards; disabledAfterEject starts as false and so fails the test if the press is
        // never reached.
        app->modals.answer(QStringLiteral("BOK"), [&](QDialog* dialog) {
            auto* eject = dialog->findChild<QPushButton*>(QStringLiteral("BEject"));
            QVERIFY(eject && eject->isEnabled());
            QTest::mouseClick(eject, Qt::LeftButton);
            disabledAfterEject = !eject->isEnabled();
            QTest::mouseClick(eject, Qt::LeftButton); // does nothing now
            causeAfterEject = dialog->findChild<QLabel*>(QStringLiteral("LCause"))->text();
        });
        auto* dialog = app->form()->findChild<TFDiskEject*>(QStringLiteral("FDiskEject"));
        QCOMPARE(dialog->Ask(QStringLiteral("2枚目のﾒﾃﾞｨｱを挿入してください"), cause), 1);
        QCOMPARE(app->modals.unexpected(), 0);
        QVERIFY(disabledAfterEject);
        // The button was clicked twice, so one request proves that the greyed button took no
        // second press.
        QCOMPARE(app->port.callsOf(QStringLiteral("eject")).size(), 1);
        if (!devices.isEmpty()) // else no stand-in ran: its log is an earlier row's
            QCOMPARE(m_udisks->calls(), calls);
        QCOMPARE(causeAfterEject, told.isEmpty() ? cause : told);
        QCOMPARE(app->status(), told.isEmpty() ? status : told);
        // Unlike the menu's eject, the dialog's keeps the drive chosen even on success: the next
        // medium is expected in the same drive.
        QCOMPARE(app->form()->findChild<QComboBox*>(QStringLiteral("CBCopyTo"))->currentIndex(), 0);
        QVERIFY(app->prompts.errors.isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN(EjectTest)
#include "tst_eject.moc"
