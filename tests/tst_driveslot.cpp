// The drive slot of a medium: the key by which the chosen drive finds the medium now in it,
// after the user put another stick or card into the same port; and a run that finds it
// there, through the engine's host.
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "winglue/MountTable.h"

#include <QSet>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
enum class Bus { Usb, Mmc };

// Puts a medium into a slot: a USB stick under SCSI host Id in port Slot, or an SD card
// with address Id in MMC host Slot; mounted at MountPoint.
void insert(FakeSystem& sys, Bus bus, const QByteArray& name, const QByteArray& slot,
            const QByteArray& id, const QByteArray& mountPoint, dev_t device, int lun = 0)
{
    if (bus == Bus::Usb) {
        sys.addUsbStick(name, slot, mountPoint, device, id.toInt(), lun);
    } else {
        sys.addMmcCard(name, slot, id, "SD");
        sys.addMount(mountPoint, "/dev/" + name, "vfat", device);
    }
}

QByteArray keyOf(const QList<RemovableDrive>& drives, const QByteArray& mountPoint)
{
    for (const RemovableDrive& drive : drives)
        if (drive.mountPoint == mountPoint)
            return drive.deviceKey;
    return {};
}

// A block device of a fixture tree: its name, its path below /sys/devices (the part above
// "/block/"), whether it is a partition, the removable flag of its disk (null: none).
struct Device {
    QByteArray name, path;
    bool partition = false;
    QByteArray removable = "1";
};
using Devices = QList<Device>;

const QByteArray kUsbReader = "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host6/target6:0:0/6:0:0:";
}
Q_DECLARE_METATYPE(Bus)
Q_DECLARE_METATYPE(Devices)

class DriveSlotTest : public QObject {
    Q_OBJECT
private slots:
    void newMediumInTheSameSlot_data()
    {
        QTest::addColumn<Bus>("bus");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QByteArray>("firstName");
        QTest::addColumn<QByteArray>("firstId");
        QTest::addColumn<QByteArray>("secondName");
        QTest::addColumn<QByteArray>("secondId");
        QTest::newRow("USB stick, another SCSI host")
            << Bus::Usb << QByteArray("usb1/1-2/1-2:1.0") << QByteArray("sdb1") << QByteArray("6")
            << QByteArray("sdb1") << QByteArray("7");
        QTest::newRow("USB stick, another host and name")
            << Bus::Usb << QByteArray("usb1/1-2/1-2:1.0") << QByteArray("sdb1") << QByteArray("6")
            << QByteArray("sdc1") << QByteArray("12");
        QTest::newRow("SD card, another address")
            << Bus::Mmc << QByteArray("platform/fe320000.mmc/mmc_host/mmc0") << QByteArray("mmcblk0p1")
            << QByteArray("aaaa") << QByteArray("mmcblk0p1") << QByteArray("59b4");
        QTest::newRow("SD card in a PCI reader, another address")
            << Bus::Mmc << QByteArray("pci0000:00/0000:00:1c.0/0000:02:00.0/rtsx_pci_sdmmc.0/mmc_host/mmc0")
            << QByteArray("mmcblk0p1") << QByteArray("0001") << QByteArray("mmcblk0p1") << QByteArray("e624");
    }
    void newMediumInTheSameSlot()
    {
        QFETCH(Bus, bus);
        QFETCH(QByteArray, slot);
        QFETCH(QByteArray, firstName);
        QFETCH(QByteArray, firstId);
        QFETCH(QByteArray, secondName);
        QFETCH(QByteArray, secondId);
        RunFixture fixture;
        FakeSystem& sys = fixture.system;
        insert(sys, bus, firstName, slot, firstId, "/media/ann/FIRST", makedev(8, 17));
        const QByteArray key = keyOf(fixture.port.RemovableDrives(), "/media/ann/FIRST");
        QVERIFY(!key.isEmpty());

        sys.removeMount("/dev/" + firstName);
        QVERIFY(!fixture.port.DriveInSlot(key));
        insert(sys, bus, secondName, slot, secondId, "/media/ann/SECOND", makedev(8, 33));
        const std::optional<RemovableDrive> now = fixture.port.DriveInSlot(key);
        QVERIFY(now);
        QCOMPARE(now->mountPoint, QByteArray("/media/ann/SECOND"));
        QCOMPARE(now->source, "/dev/" + secondName);
        QCOMPARE(now->fsDevice, makedev(8, 33));
    }

    // Slots that are not the same keep apart, also once a new medium went into one of them.
    void otherSlotsKeepApart()
    {
        RunFixture fixture;
        FakeSystem& sys = fixture.system;
        const QByteArray reader = "usb1/1-3/1-3:1.0";
        sys.addUsbStick("sdb1", reader, "/media/ann/CF", makedev(8, 17), 6, 0);
        sys.addUsbStick("sdc1", reader, "/media/ann/SD", makedev(8, 33), 6, 1);
        sys.addUsbStick("sdd1", "usb1/1-4/1-4:1.0", "/media/ann/STICK1", makedev(8, 49), 7);
        sys.addUsbStick("sdd2", "usb1/1-4/1-4:1.0", "/media/ann/STICK2", makedev(8, 50), 7);
        insert(sys, Bus::Mmc, "mmcblk0p1", "platform/mmc_host/mmc0", "0001", "/media/ann/CARD0", makedev(179, 1));
        insert(sys, Bus::Mmc, "mmcblk1p1", "platform/mmc_host/mmc1", "0001", "/media/ann/CARD1", makedev(179, 9));
        const QList<RemovableDrive> drives = fixture.port.RemovableDrives();
        QCOMPARE(drives.size(), 6);
        QSet<QByteArray> keys;
        for (const RemovableDrive& drive : drives)
            keys.insert(drive.deviceKey);
        QCOMPARE(keys.size(), 6);

        // Another card into the reader's first slot, under a new SCSI host.
        const QByteArray secondSlot = keyOf(drives, "/media/ann/SD");
        sys.removeMount("/dev/sdb1");
        sys.removeMount("/dev/sdc1");
        sys.addUsbStick("sde1", reader, "/media/ann/CF2", makedev(8, 65), 8, 0);
        QVERIFY(!fixture.port.DriveInSlot(secondSlot));
        QCOMPARE(fixture.port.DriveInSlot(keyOf(drives, "/media/ann/CF"))->mountPoint, QByteArray("/media/ann/CF2"));
    }

    // However many drives are present at once, each has a slot of its own.
    void everyDriveItsOwnSlot_data()
    {
        QTest::addColumn<Devices>("devices");
        QTest::newRow("two loop devices") << Devices{{"loop0", "virtual"}, {"loop1", "virtual"}};
        QTest::newRow("loop devices, one with partitions")
            << Devices{{"loop0p1", "virtual", true}, {"loop0p2", "virtual", true}, {"loop1", "virtual"}};
        QTest::newRow("device mapper and network block devices")
            << Devices{{"dm-0", "virtual"}, {"dm-1", "virtual"}, {"nbd0", "virtual"}};
        QTest::newRow("card reader with four LUNs")
            << Devices{{"sdb", kUsbReader + "0", false, "1"}, {"sdc1", kUsbReader + "1", true},
                       {"sdd1", kUsbReader + "2", true}, {"sde1", kUsbReader + "3", true}};
        QTest::newRow("USB stick with two partitions")
            << Devices{{"sdb1", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host7/target7:0:0/7:0:0:0", true},
                       {"sdb2", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host7/target7:0:0/7:0:0:0", true}};
        QTest::newRow("SD cards on two MMC hosts, and a loop device")
            << Devices{{"mmcblk0p1", "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa", true, QByteArray()},
                       {"mmcblk1p1", "platform/fe330000.mmc/mmc_host/mmc1/mmc1:59b4", true, QByteArray()},
                       {"loop5", "virtual"}};
        QTest::newRow("removable disks on SATA, two LUNs of one target")
            << Devices{{"sda1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", true},
                       {"sdb1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:1", true}};
    }
    void everyDriveItsOwnSlot()
    {
        QFETCH(Devices, devices);
        RunFixture fixture;
        FakeSystem& sys = fixture.system;
        int minor = 1;
        for (const Device& d : devices) {
            if (d.path.contains("mmc_host")) {
                const QByteArray host = d.path.left(d.path.lastIndexOf('/'));
                sys.addMmcCard(d.name, host, d.path.mid(d.path.lastIndexOf(':') + 1), "SD");
            } else {
                sys.addBlockDevice(d.name, d.path, d.partition, d.removable);
            }
            sys.addMount("/media/ann/" + d.name, "/dev/" + d.name, "vfat", makedev(8, minor++));
        }
        const QList<RemovableDrive> drives = fixture.port.RemovableDrives();
        QCOMPARE(drives.size(), devices.size());
        QSet<QByteArray> keys;
        for (const RemovableDrive& drive : drives) {
            keys.insert(drive.deviceKey);
            QCOMPARE(fixture.port.DriveInSlot(drive.deviceKey)->source, drive.source);
        }
        QCOMPARE(keys.size(), devices.size());
    }

    // A loop device is its own slot: the next medium on it is found there, never on another.
    void virtualDeviceKeepsItsSlot()
    {
        RunFixture fixture;
        FakeSystem& sys = fixture.system;
        sys.addBlockDevice("loop3", "virtual", false, "1");
        sys.addBlockDevice("loop4", "virtual", false, "1");
        sys.addMount("/media/ann/A", "/dev/loop3", "ext2", makedev(7, 3));
        const QByteArray key = keyOf(fixture.port.RemovableDrives(), "/media/ann/A");
        sys.removeMount("/dev/loop3");
        sys.addMount("/media/ann/OTHER", "/dev/loop4", "ext2", makedev(7, 4));
        QVERIFY(!fixture.port.DriveInSlot(key));
        sys.addMount("/media/ann/B", "/dev/loop3", "ext2", makedev(7, 3));
        QCOMPARE(fixture.port.DriveInSlot(key)->mountPoint, QByteArray("/media/ann/B"));
    }

    // Two real loop-device media at once, as the real port sees them: the copy lands on the
    // chosen one only, and the chosen drive stays as it was.
    void copyLandsOnTheChosenOfTwoVirtualDrives()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        RunFixture run(QDBusConnection(u"no bus"_s), RunFixture::Drives::RealSystem);
        TestMedium& first = run.addLoopMedium(u"FIRST"_s, 1024);
        TestMedium& second = run.addLoopMedium(u"SECOND"_s, 1024);
        QVERIFY(first.mounted() && second.mounted());
        run.writeFile(u"src/a/1.txt"_s, "1");
        run.writeFile(u"src/2.txt"_s, "2");
        RunPlan plan = run.plan();
        plan.drive = run.driveOf(second);
        QVERIFY(plan.drive.deviceKey != run.driveOf(first).deviceKey);
        const RunResult result = run.copy(plan);
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(second.files(), (QStringList{u"2.txt"_s, u"a/1.txt"_s}));
        QCOMPARE(first.files(), QStringList());
        QVERIFY(run.host.media.isEmpty());
        QCOMPARE(result.tally.files, 2);
    }

    // A copy run starts on the stick now in the chosen drive's port, though the kernel gave
    // it another SCSI host and the desktop another mount point.
    void copyRunFindsANewStick()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        RunFixture run;
        TestMedium& old = run.addMedium(u"OLD"_s, 1024);
        run.writeFile(u"src/a/1.txt"_s, "1");
        const RunPlan plan = run.plan();
        QCOMPARE(plan.drive.mountPoint, old.path());
        TestMedium stick(run.dir() + u"/media/NEW"_s, 1024);
        QVERIFY(old.unmount());
        run.system.removeMount(plan.drive.source);
        run.system.addUsbStick(plan.drive.source.mid(5), "usb1/1-1", stick.path(), stick.device(), 23);
        const RunResult result = run.copy(plan);
        QVERIFY(run.host.asked.isEmpty());
        QCOMPARE(stick.files(), QStringList{u"a/1.txt"_s});
        QCOMPARE(run.host.media.size(), 1);
        QCOMPARE(run.host.media.first().mountPoint, stick.path());
        QCOMPARE(ReadHistoryLines(run.log()).size(), 1);
        QVERIFY(!result.aborted);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, DriveSlotTest)
#include "tst_driveslot.moc"

