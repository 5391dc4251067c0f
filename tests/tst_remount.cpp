// A medium mounted afresh reads what its device holds, not what the kernel kept of it: on
// ext2, and on exFAT and NTFS behind their FUSE drivers, whose files are read through the
// device's page cache. The port remounts through mount(8) where no disk service serves the
// medium, and through the real UDisks2 where it does; a busy medium is never unmounted.
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RealUDisks.h"
#include "winglue/LinuxPort.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TestMedium::Kind)

namespace {
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray readFile(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts File on the medium at Path and makes it durable on the device.
bool writeDurably(const QByteArray& path, const QByteArray& bytes)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    ::sync();
    return true;
}

// Changes Old, which lies once in the image under the medium's loop device, to Replacement: the
// device then holds other bytes than the kernel may keep of it above the loop device (its
// page cache, a file system's cache of a file).
bool changeUnderneath(const QByteArray& image, const QByteArray& old, const QByteArray& replacement)
{
    QFile file(QFile::decodeName(image));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = file.readAll();
    const qsizetype at = all.indexOf(old);
    if (at < 0 || all.indexOf(old, at + 1) >= 0 || !file.seek(at))
        return false;
    return file.write(replacement) == replacement.size() && file.flush();
}

std::optional<RemovableDrive> driveAt(Port& port, const QByteArray& mountPoint)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == mountPoint)
            return drive;
    return std::nullopt;
}

const char* kindName(TestMedium::Kind kind)
{
    return kind == TestMedium::Ext2 ? "ext2" : kind == TestMedium::ExFat ? "exFAT (exfat-fuse)" : "NTFS (ntfs-3g)";
}
}

class RemountTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RealUDisks> m_service;
    bool m_serviceStarted = false;
    int m_media = 0;

    // The port, and UDisks2 serving it or none at all.
    std::unique_ptr<LinuxPort> port(bool diskService)
    {
        LinuxPortConfig config;
        config.bus = QDBusConnection(u"no disk service"_s);
        if (diskService) {
            if (!m_service) {
                m_service = std::make_unique<RealUDisks>();
                m_serviceStarted = m_service->start();
            }
            if (!m_serviceStarted)
                return nullptr;
            config.bus = m_service->bus();
        }
        return std::make_unique<LinuxPort>(config);
    }

    std::unique_ptr<TestMedium> medium(TestMedium::Kind kind)
    {
        auto made = TestMedium::Remountable(m_dir.path() + u"/medium%1"_s.arg(++m_media), 16 * 1024, kind);
        if (made && !made->markRemovable())
            made.reset();
        if (made && m_service)
            RealUDisks::settle();
        return made;
    }

    static void addRows()
    {
        QTest::addColumn<TestMedium::Kind>("kind");
        QTest::addColumn<bool>("diskService");
        for (bool diskService : {false, true})
            for (TestMedium::Kind kind : {TestMedium::Ext2, TestMedium::ExFat, TestMedium::Ntfs})
                QTest::addRow("%s through %s", kindName(kind), diskService ? "UDisks2" : "mount(8)") << kind << diskService;
    }

private slots:
    void initTestCase()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QVERIFY(m_dir.isValid());
    }

    void remountReadsWhatTheDeviceHolds_data() { addRows(); }
    void remountReadsWhatTheDeviceHolds()
    {
        QFETCH(TestMedium::Kind, kind);
        QFETCH(bool, diskService);
        const auto port = this->port(diskService);
        QVERIFY2(port, "the real UDisks2 could not be started");
        const auto stick = medium(kind);
        QVERIFY(stick);
        const std::optional<RemovableDrive> drive = driveAt(*port, stick->path());
        QVERIFY2(drive, "the medium is not a removable drive of the port's list");

        const QByteArray written = randomBytes(64 * 1024);
        QVERIFY(writeDurably(drive->mountPoint + "/f.bin", written));
        // A sector: the file's first block holds it whole (a file's blocks need not be
        // neighbours on the device: ext2 of 1 KiB blocks puts them where the writer's process
        // id points to, and skips the copies of its superblock).
        const QByteArray lost = randomBytes(512);
        QVERIFY(changeUnderneath(stick->image(), written.left(lost.size()), lost));
        const QByteArray onDevice = lost + written.mid(lost.size());
        const QByteArray before = readFile(drive->mountPoint + "/f.bin");
        if (before == written)
            qInfo("%s reads the file from its cache until it is mounted again", kindName(kind));
        else
            QCOMPARE(before, onDevice); // it reads the device itself: the remount has nothing to show

        const RemountResult remounted = port->RemountMedium(*drive);
        QCOMPARE(remounted.outcome, RemountOutcome::Remounted);
        QCOMPARE(readFile(remounted.drive.mountPoint + "/f.bin"), onDevice);
        QCOMPARE(driveAt(*port, remounted.drive.mountPoint), remounted.drive);
        QCOMPARE(remounted.drive.deviceKey, drive->deviceKey);
        QCOMPARE(remounted.drive.uuid, drive->uuid);
        if (!diskService) {
            // The same type, its FUSE driver started again.
            QCOMPARE(remounted.drive.mountPoint, drive->mountPoint);
            QCOMPARE(remounted.drive.fsType, drive->fsType);
        } else if (kind != TestMedium::ExFat) {
            QVERIFY2(remounted.drive.mountPoint.startsWith("/media/"), "not mounted by UDisks2");
        } else if (remounted.drive.mountPoint == drive->mountPoint) {
            // Without exFAT in the kernel UDisks2 has no driver for it.
            qInfo("UDisks2 could not mount %s: mounted again where it was, by mount(8)", kindName(kind));
        }
        // Written through the new mount, as a run goes on after the proof.
        QVERIFY(writeDurably(remounted.drive.mountPoint + "/g.bin", written));
        QCOMPARE(readFile(remounted.drive.mountPoint + "/g.bin"), written);
    }

    // Anything may hold the device open while it is remounted (a disk utility, a probe): the
    // kernel then keeps its cache across the unmount, and a FUSE driver would read from it.
    void remountReadsTheDeviceThoughItIsHeldOpen_data()
    {
        QTest::addColumn<TestMedium::Kind>("kind");
        QTest::newRow("exFAT (exfat-fuse)") << TestMedium::ExFat;
        QTest::newRow("NTFS (ntfs-3g)") << TestMedium::Ntfs;
    }
    void remountReadsTheDeviceThoughItIsHeldOpen()
    {
        QFETCH(TestMedium::Kind, kind);
        const auto port = this->port(false);
        const auto stick = medium(kind);
        QVERIFY(stick);
        const std::optional<RemovableDrive> drive = driveAt(*port, stick->path());
        QVERIFY(drive);
        const QByteArray written = randomBytes(64 * 1024);
        QVERIFY(writeDurably(drive->mountPoint + "/f.bin", written));
        const QByteArray lost = randomBytes(512);
        QVERIFY(changeUnderneath(stick->image(), written.left(lost.size()), lost));
        QFile device(QFile::decodeName(stick->loopDevice()));
        QVERIFY(device.open(QIODevice::ReadOnly));

        const RemountResult remounted = port->RemountMedium(*drive);
        QCOMPARE(remounted.outcome, RemountOutcome::Remounted);
        QCOMPARE(readFile(remounted.drive.mountPoint + "/f.bin"), lost + written.mid(lost.size()));
    }

    void busyMediumIsLeftMounted_data() { addRows(); }
    void busyMediumIsLeftMounted()
    {
        QFETCH(TestMedium::Kind, kind);
        QFETCH(bool, diskService);
        const auto port = this->port(diskService);
        QVERIFY2(port, "the real UDisks2 could not be started");
        const auto stick = medium(kind);
        QVERIFY(stick);
        const std::optional<RemovableDrive> drive = driveAt(*port, stick->path());
        QVERIFY(drive);
        QVERIFY(stick->write(u"open.txt"_s, "held open"));
        QFile open(QFile::decodeName(drive->mountPoint) + u"/open.txt"_s);
        QVERIFY(open.open(QIODevice::ReadOnly));

        QCOMPARE(port->RemountMedium(*drive).outcome, RemountOutcome::Busy);
        QCOMPARE(driveAt(*port, drive->mountPoint), drive);
        QCOMPARE(open.readAll(), QByteArray("held open"));
        open.close();
        QCOMPARE(port->RemountMedium(*drive).outcome, RemountOutcome::Remounted);
    }

    // A medium that is not a removable drive, and a drive whose medium was taken out.
    void onlyRemovableDrivesAreRemounted()
    {
        const auto port = this->port(false);
        auto fixed = TestMedium::Remountable(m_dir.path() + u"/fixed"_s, 16 * 1024, TestMedium::Ext2);
        QVERIFY(fixed);
        struct stat st;
        QVERIFY(::stat(fixed->path().constData(), &st) == 0);
        RemovableDrive notListed;
        notListed.mountPoint = fixed->path();
        notListed.source = fixed->loopDevice();
        notListed.fsDevice = st.st_dev;
        QCOMPARE(port->RemountMedium(notListed).outcome, RemountOutcome::NotRemovable);
        QCOMPARE(fixed->device(), st.st_dev);

        const auto stick = medium(TestMedium::Ext2);
        QVERIFY(stick);
        const std::optional<RemovableDrive> drive = driveAt(*port, stick->path());
        QVERIFY(drive);
        QVERIFY(stick->unmount());
        QCOMPARE(port->RemountMedium(*drive).outcome, RemountOutcome::NotRemovable);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, RemountTest)
#include "tst_remount.moc"
