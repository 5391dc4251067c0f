// The mount table as the kernel writes it: fields split on single blanks, escapes undone,
// every other byte of a mount point kept.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "winglue/MountTable.h"

#include <QComboBox>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

// Feeds hand-written mountinfo lines to ParseMountInfo and compares the parsed entries field by
// field, then checks the same byte-exactness end to end in the window. The data tables build one
// raw line per row with the values expected from it; oddLinesSkipped covers input that must yield
// no entry. The last test mounts a loop medium under an awkward name and follows it from the
// system's mount table through the drop-down to the copied file.
class MountInfoTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        // The literals in the rows are wrapped in QByteArray because QTest takes a bare literal as
        // a QString, which would not match these column types.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("mountPoint");
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("fsType");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<dev_t>("device");
        // Begins with the blank that ends the mount point, so a row's last byte stands right
        // against the separator.
        const QByteArray tail = " rw,relatime shared:1 - vfat /dev/sdb1 rw\n";
        QTest::newRow("plain") << "36 25 8:17 / /media/ann/STICK" + tail << QByteArray("/media/ann/STICK")
                               << QByteArray("/") << QByteArray("vfat") << QByteArray("/dev/sdb1")
                               << makedev(8, 17);
        // The doubled backslashes leave three-digit octal escapes for the parser: 040 is 32, a
        // blank; 011 is 9, a tab; 012 is 10, a newline; 134 is 92, the backslash itself.
        QTest::newRow("escaped blank, tab, newline, backslash")
            << "36 25 8:17 / /media/ann/My\\040Stick\\011a\\012b\\134c" + tail
            << QByteArray("/media/ann/My Stick\ta\nb\\c") << QByteArray("/") << QByteArray("vfat")
            << QByteArray("/dev/sdb1") << makedev(8, 17);
        QTest::newRow("carriage return kept") << "36 25 8:17 / /media/ann/Photos\r2019" + tail
                                              << QByteArray("/media/ann/Photos\r2019") << QByteArray("/")
                                              << QByteArray("vfat") << QByteArray("/dev/sdb1") << makedev(8, 17);
        // The last carriage return touches the separating blank, so trimming a field or splitting
        // on general whitespace would lose it.
        QTest::newRow("vertical tab and form feed kept")
            << "36 25 8:17 / /media/ann/a\vb\fc\r" + tail << QByteArray("/media/ann/a\vb\fc\r")
            << QByteArray("/") << QByteArray("vfat") << QByteArray("/dev/sdb1") << makedev(8, 17);
        // 0x83 cannot start a UTF-8 character, so a detour through UTF-8 text would damage the
        // path; the byte array columns compare it raw.
        QTest::newRow("bytes that are not UTF-8 kept")
            << "36 25 8:17 / /media/ann/\x83\x65\x83\x58\x83\x67" + tail
            << QByteArray("/media/ann/\x83\x65\x83\x58\x83\x67") << QByteArray("/") << QByteArray("vfat")
            << QByteArray("/dev/sdb1") << makedev(8, 17);
        // The dash follows the mount options directly here and comes after three more fields in
        // the next row, so the file system type has no fixed position and must be found from the
        // dash.
        QTest::newRow("no optional fields")
            << QByteArray("40 25 179:1 / /media/ann/SD rw - exfat /dev/mmcblk0p1 rw\n")
            << QByteArray("/media/ann/SD") << QByteArray("/") << QByteArray("exfat")
            << QByteArray("/dev/mmcblk0p1") << makedev(179, 1);
        QTest::newRow("several optional fields, a bind mount")
            << QByteArray("41 25 8:2 /srv/x /mnt/x rw shared:5 master:2 propagate_from:1 - ext4 /dev/sda2 rw\n")
            << QByteArray("/mnt/x") << QByteArray("/srv/x") << QByteArray("ext4") << QByteArray("/dev/sda2")
            << makedev(8, 2);
        QTest::newRow("escaped source") << QByteArray("42 25 0:50 / /mnt/n rw - fuse.x my\\040disk rw\n")
                                        << QByteArray("/mnt/n") << QByteArray("/") << QByteArray("fuse.x")
                                        << QByteArray("my disk") << makedev(0, 50);
        // An escape needs three octal digits: 9 is not one, and the last backslash has no digits
        // before the field ends, so both stay as they are.
        QTest::newRow("a backslash that escapes nothing")
            << QByteArray("43 25 8:17 / /media/a\\9b\\ rw - vfat /dev/sdb1 rw\n") << QByteArray("/media/a\\9b\\")
            << QByteArray("/") << QByteArray("vfat") << QByteArray("/dev/sdb1") << makedev(8, 17);
    }
    void parse()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, mountPoint);
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, fsType);
        QFETCH(QByteArray, source);
        QFETCH(dev_t, device);
        // The /proc line in front puts the tested line second, which also shows that entries keep
        // the order of the table. The size check returns on failure, before entries[1] could reach
        // past the end.
        const QList<MountEntry> entries = ParseMountInfo("22 1 0:21 / /proc rw - proc proc rw\n" + line);
        QCOMPARE(entries.size(), 2);
        const MountEntry& e = entries[1];
        QCOMPARE(e.mountPoint, mountPoint);
        QCOMPARE(e.root, root);
        QCOMPARE(e.fsType, fsType);
        QCOMPARE(e.source, source);
        QCOMPARE(e.device, device);
    }

    void oddLinesSkipped_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("no separator") << QByteArray("36 25 8:17 / /media/a rw shared:1 vfat /dev/sdb1 rw");
        QTest::newRow("nothing after the separator") << QByteArray("36 25 8:17 / /media/a rw - vfat");
        QTest::newRow("bad device number") << QByteArray("36 25 8x17 / /media/a rw - vfat /dev/sdb1 rw");
    }
    void oddLinesSkipped()
    {
        QFETCH(QByteArray, line);
        // A good line follows the odd one, so a count of 1 means that the odd line was dropped and
        // reading went on after it.
        QCOMPARE(ParseMountInfo(line + "\n40 25 179:1 / /media/SD rw - vfat /dev/mmcblk0p1 rw\n").size(), 1);
    }

    // A real medium mounted where the mount point holds a carriage return, a vertical tab
    // and a blank is offered under that very path, and the copy lands there.
    void realMountPointKeptByteForByte()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), QDBusConnection::sessionBus(), FormFixture::Drives::RealSystem);
        TestMedium& medium = app.addLoopMedium(QStringLiteral("Photos\r2019\v x"), 1024);
        QVERIFY(medium.mounted());
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        app.start();
        QComboBox* box = app.widget<QComboBox>("CBCopyTo");
        const int index = app.driveRow(medium);
        // A medium that is not listed gives a negative row, which must not reach itemText or
        // chooseDrive.
        QVERIFY(index >= 0);
        QVERIFY(box->itemText(index).startsWith(QFile::decodeName(medium.path()) + u" ("_s));
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(index);
        app.choose("MRCopy");
        QCOMPARE(medium.files(), QStringList{u"a.txt"_s});
    }
};

BRINDLEMAR_TEST_MAIN(MountInfoTest)
#include "tst_mountinfo.moc"
