// A removable medium that the desktop did not mount is listed as such and mounted through
// UDisks2 (answered by a stand-in on a private bus) when its drive is chosen. (The next
// medium mounted so after OK is the engine's test, tst_nextmedium.)
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "tests/harness/UDisksStandIn.h"

#include <QComboBox>
#include <QDir>
#include <QStorageInfo>
#include <memory>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
// A fixture of four sticks and a built-in disk: sdb1 mounted, sdc1 and sdd1 in their
// ports but not mounted, sde1 mounted where this program does not see it (another mount
// namespace), sda1 fixed and not mounted.
void sticksAndADisk(FormFixture& app, const QByteArray& mounted)
{
    FakeSystem& sys = app.system;
    sys.addUsbStick("sdb1", "usb1/1-1", mounted, makedev(8, 17));
    sys.addUsbStick("sdc1", "usb1/1-2", "/unused", makedev(8, 33));
    sys.removeMount("/dev/sdc1");
    sys.addUsbStick("sdd1", "usb1/1-3", "/unused", makedev(8, 49));
    sys.removeMount("/dev/sdd1");
    sys.addUsbStick("sde1", "usb1/1-4", "/unused", makedev(8, 65));
    sys.removeMount("/dev/sde1");
    sys.addBlockDevice("sda1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", true, "0");
}

// The same with a medium of the test's in sdb1, mounted where the window sees it.
TestMedium& sticksAndADiskWithAMedium(FormFixture& app)
{
    TestMedium& medium = app.addMedium(QStringLiteral("M"), 1440);
    sticksAndADisk(app, "/media/ann/elsewhere");
    app.system.removeMount("/dev/sdb1");
    app.system.addMount(medium.path(), "/dev/sdb1", "vfat", medium.device());
    return medium;
}

const QStringList kSticksAndADisk{u"/dev/sda1=fixed"_s, u"/dev/sdb1=stick"_s, u"/dev/sdc1=stick"_s,
                                  u"/dev/sdd1=stick"_s, u"/dev/sde1=stick"_s};
const QStringList kUnmounted{u"/dev/sdc1=vfat,PHOTOS,/nowhere/PHOTOS"_s, u"/dev/sdd1=vfat,,/nowhere/sdd1"_s,
                             u"/dev/sda1=ext4,DATA,/nowhere/DATA"_s};
}

class AutoMountTest : public QObject {
    Q_OBJECT
    OnPrivateBus<UDisksStandIn> m_udisks;

    const QDBusConnection& bus() const { return m_udisks.bus(); }

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        if (const QString error = m_udisks.open(); !error.isEmpty())
            QSKIP(qPrintable(error));
    }

    void cleanup() { m_udisks->stop(); }

    // Removable file systems mounted nowhere are listed after the mounted drives, by label
    // and device; a built-in disk is not, nor one mounted out of sight, and nothing is
    // mounted just for listing.
    void unmountedMediaListed()
    {
        QVERIFY(m_udisks->start(kSticksAndADisk, {}, kUnmounted));
        FormFixture app(QByteArray(), bus());
        TestMedium& medium = sticksAndADiskWithAMedium(app);
        app.system.setDeviceSize("sdc1", 2'000'000'000);
        app.start();
        QCOMPARE(app.driveTexts(), (QStringList{QFile::decodeName(medium.path()) + u" (1.4 MB)"_s,
                                                u"未ﾏｳﾝﾄ: /dev/sdc1 (PHOTOS, 1.9 GB)"_s, u"未ﾏｳﾝﾄ: /dev/sdd1"_s}));
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentIndex(), -1);
        QCOMPARE(m_udisks->calls(), QStringList());
    }

    // A mounted medium is named by UDisks2 where udev has made no links to it.
    void mountedMediumNamedByUDisks_data()
    {
        QTest::addColumn<QByteArrayList>("links"); // "KIND NAME" to the medium's device
        QTest::addColumn<QString>("about");        // the row's text after the mount point
        QTest::addColumn<QString>("uuid");
        QTest::newRow("no links") << QByteArrayList() << u" (CAMERA, 1.4 MB)"_s << u"ABCD-0001"_s;
        QTest::newRow("udev's links first") << QByteArrayList{"by-label LINKED"} << u" (LINKED, 1.4 MB)"_s << QString();
    }
    void mountedMediumNamedByUDisks()
    {
        QFETCH(QByteArrayList, links);
        QFETCH(QString, about);
        QFETCH(QString, uuid);
        QVERIFY(m_udisks->start({u"/dev/sdb1=stick"_s}, {}, {}, {u"/dev/sdb1=CAMERA,ABCD-0001"_s}));
        FormFixture app(QByteArray(), bus());
        TestMedium& medium = app.addMedium(QStringLiteral("M"), 1440);
        for (const QByteArray& link : std::as_const(links))
            app.system.addDiskLink(link.split(' ')[0], link.split(' ')[1], "sdb1");
        app.start();
        QCOMPARE(app.driveTexts(), QStringList{QFile::decodeName(medium.path()) + about});
        QCOMPARE(app.port.RemovableDrives().value(0).uuid, uuid);
        QCOMPARE(m_udisks->calls(), QStringList());
    }

    // Without UDisks2 the list holds the mounted drives only.
    void noUDisks()
    {
        FormFixture app(QByteArray(), bus());
        TestMedium& medium = sticksAndADiskWithAMedium(app);
        app.start();
        QCOMPARE(app.driveMountPoints(), QByteArrayList{medium.path()});
    }

    // A mount that UDisks2 refuses leaves no drive chosen, silently, as a medium that
    // cannot be read does.
    void mountRefused()
    {
        QVERIFY(m_udisks->start(kSticksAndADisk, {u"Mount"_s}, kUnmounted));
        FormFixture app("[Program]\r\nDefaultDiskFreeSpace=1000\r\n", bus());
        sticksAndADisk(app, "/media/ann/STICK");
        app.writeFile(u"src/f"_s, QByteArray(2000, 'x'));
        app.start();
        app.chooseSource(app.dir() + u"/src"_s);
        app.choose("MEFileSize");
        const QString status = app.status();
        QCOMPARE(status, QStringLiteral("1 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 3 枚")); // the setting's room
        app.chooseDrive(app.widget<QComboBox>("CBCopyTo")->findText(u"未ﾏｳﾝﾄ: /dev/sdc1 (PHOTOS)"_s));
        QCOMPARE(m_udisks->calls(), QStringList{u"Mount sdc1"_s});
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentIndex(), -1);
        QCOMPARE(app.status(), status);
        QCOMPARE(app.summary(), status);
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // Choosing the row of a medium mounted nowhere mounts it, without asking the user; it
    // is then listed like any other, and the copy lands on it.
    void chosenMediumIsMounted()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), bus(), FormFixture::Drives::RealSystem);
        TestMedium& medium = app.addLoopMedium(QStringLiteral("NEXT"), 1024);
        const QString loop = QString::fromLatin1(medium.loopDevice());
        QVERIFY(medium.unmountKeepingDevice());
        QVERIFY(m_udisks->start({loop + u"=stick"_s}, {},
                                {loop + u"=ext2,NEXT,"_s + QFile::decodeName(medium.path())}));
        app.writeFile(QStringLiteral("src/a/1.txt"), "1");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 1 ﾊﾞｲﾄ")); // no room known yet
        QComboBox* box = app.widget<QComboBox>("CBCopyTo");
        const int row = box->findText(QStringLiteral("未ﾏｳﾝﾄ: %1 (NEXT, 1.0 MB)").arg(loop));
        QVERIFY(row >= 0);
        app.chooseDrive(row);
        QCOMPARE(m_udisks->calls(), QStringList{u"Mount "_s + loop.mid(5)});
        QCOMPARE(app.chosenMountPoint(), medium.path());
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 1 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚")); // the medium's room
        app.choose("MRCopy");
        QCOMPARE(medium.files(), QStringList{u"a/1.txt"_s});
    }

    // The chosen medium unmounted but left in its drive: its row tells so, no drive is
    // chosen, and nothing mounts it again unasked.
    void chosenMediumUnmountedInItsDrive()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), bus(), FormFixture::Drives::RealSystem);
        TestMedium& medium = app.addLoopMedium(QStringLiteral("STICK"), 1024);
        const QString loop = QString::fromLatin1(medium.loopDevice());
        QVERIFY(m_udisks->start({loop + u"=stick"_s}, {}, {loop + u"=ext2,STICK,"_s + QFile::decodeName(medium.path())}));
        app.start();
        QComboBox* box = app.widget<QComboBox>("CBCopyTo");
        app.chooseDrive(app.driveRow(medium));
        QCOMPARE(app.chosenMountPoint(), medium.path());
        QVERIFY(medium.unmountKeepingDevice());
        const QString unmounted = QStringLiteral("未ﾏｳﾝﾄ: %1 (STICK, 1.0 MB)").arg(loop);
        QTRY_VERIFY(app.driveTexts().contains(unmounted));
        QVERIFY(app.driveRow(medium) < 0);
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(m_udisks->calls(), QStringList());
    }
};

BRINDLEMAR_TEST_MAIN(AutoMountTest)
#include "tst_automount.moc"

