// The names of a medium's file system as the port reads them: its label and UUID from the
// file system's first blocks (real FAT and ext2 images, made by their tools), and from
// udev's links.
#include "tests/harness/FakeSystem.h"
#include "tests/harness/Media.h"
#include "winglue/DiskLinks.h"
#include "winglue/Superblock.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Test data columns hold their values as meta types, so the optional is declared as one here, at
// global scope as the macro requires and ahead of the first column that uses it.
Q_DECLARE_METATYPE(std::optional<VolumeId>)

namespace {
// Returns a filled optional, so a row that uses it expects an answer. A null label or UUID in it
// means that this part was not found; an empty optional means that nothing was. The comparisons
// further down take null and empty strings as equal.
std::optional<VolumeId> id(const QString& label, const QString& uuid)
{
    // Both strings go in as given, so each row spells its UUID just as the reader must return it,
    // hyphens included.
    return VolumeId{label, uuid};
}
}

class VolumeIdTest : public QObject {
    Q_OBJECT
private slots:
    void firstBlocks_data()
    {
        // The first entry is the program, the rest its arguments. An empty list runs nothing, so
        // no image exists.
        QTest::addColumn<QStringList>("make");       // the tool and its arguments; "IMG" the image
        QTest::addColumn<QByteArray>("bootLabel");   // written over the FAT boot sector's label
        QTest::addColumn<std::optional<VolumeId>>("expected");
        const QString uuid = u"0b6f0e2c-1d2a-4c3b-9e8f-123456789abc"_s;
        const QStringList ext2{u"mkfs.ext2"_s, u"-q"_s, u"-F"_s, u"-U"_s, uuid};
        // The serial number goes to the tool as eight hexadecimal digits and is expected in two
        // groups of four: 1234ABCD becomes 1234-ABCD.
        QTest::newRow("FAT12, label and serial number")
            << QStringList{u"mkfs.fat"_s, u"-C"_s, u"-F"_s, u"12"_s, u"-n"_s, u"PHOTOS"_s, u"-i"_s, u"1234ABCD"_s, u"IMG"_s, u"1440"_s}
            << QByteArray() << id(u"PHOTOS"_s, u"1234-ABCD"_s);
        // Without -n the tool writes the filler NO NAME, which must come back as no label. The
        // serial number keeps its leading zeros.
        QTest::newRow("FAT12 without a label")
            << QStringList{u"mkfs.fat"_s, u"-C"_s, u"-F"_s, u"12"_s, u"-i"_s, u"00C0FFEE"_s, u"IMG"_s, u"1440"_s}
            << QByteArray() << id(QString(), u"00C0-FFEE"_s);
        // A FAT label fills 11 bytes, padded with blanks. MY DISK takes 7, so the 4 blanks of
        // padding must go while the inner one stays.
        QTest::newRow("FAT16, a blank inside the label")
            << QStringList{u"mkfs.fat"_s, u"-C"_s, u"-F"_s, u"16"_s, u"-n"_s, u"MY DISK"_s, u"-i"_s, u"0000BEEF"_s, u"IMG"_s, u"20000"_s}
            << QByteArray() << id(u"MY DISK"_s, u"0000-BEEF"_s);
        // FAT32 keeps its label and serial number further on in the boot sector than FAT12 and
        // FAT16 do, so it needs a row of its own.
        QTest::newRow("FAT32")
            << QStringList{u"mkfs.fat"_s, u"-C"_s, u"-F"_s, u"32"_s, u"-n"_s, u"BIG32"_s, u"-i"_s, u"DEADBEEF"_s, u"IMG"_s, u"40000"_s}
            << QByteArray() << id(u"BIG32"_s, u"DEAD-BEEF"_s);
        // Renaming a medium may change only the root folder's entry; that one holds.
        QTest::newRow("FAT renamed in its root folder only")
            << QStringList{u"mkfs.fat"_s, u"-C"_s, u"-F"_s, u"12"_s, u"-n"_s, u"NEWNAME"_s, u"-i"_s, u"1234ABCD"_s, u"IMG"_s, u"1440"_s}
            << QByteArray("OLDNAME    ") << id(u"NEWNAME"_s, u"1234-ABCD"_s);
        QTest::newRow("ext2, label and UUID")
            << ext2 + QStringList{u"-L"_s, u"SUMMER"_s, u"IMG"_s, u"1024"_s} << QByteArray() << id(u"SUMMER"_s, uuid);
        // A label of 16 bytes fills its field and leaves no room for a closing zero, so the length
        // of the field must end it.
        QTest::newRow("ext2, a label of all 16 bytes")
            << ext2 + QStringList{u"-L"_s, u"ABCDEFGHIJKLMNOP"_s, u"IMG"_s, u"1024"_s} << QByteArray()
            << id(u"ABCDEFGHIJKLMNOP"_s, uuid);
        // Three characters of three bytes each: 9 bytes on the medium, 3 characters in the result.
        QTest::newRow("ext2, a label in UTF-8")
            << ext2 + QStringList{u"-L"_s, u"夏休み"_s, u"IMG"_s, u"1024"_s} << QByteArray() << id(u"夏休み"_s, uuid);
        QTest::newRow("ext2 without a label")
            << ext2 + QStringList{u"IMG"_s, u"1024"_s} << QByteArray() << id(QString(), uuid);
        // The file has a full boot sector and superblock area, but no signature of either file
        // system in it.
        QTest::newRow("zeros") << QStringList{u"truncate"_s, u"-s"_s, u"1M"_s, u"IMG"_s} << QByteArray()
                               << std::optional<VolumeId>();
        QTest::newRow("shorter than a boot sector") << QStringList{u"truncate"_s, u"-s"_s, u"100"_s, u"IMG"_s}
                                                    << QByteArray() << std::optional<VolumeId>();
        QTest::newRow("nothing there") << QStringList() << QByteArray() << std::optional<VolumeId>();
    }
    void firstBlocks()
    {
        QFETCH(QStringList, make);
        QFETCH(QByteArray, bootLabel);
        QFETCH(std::optional<VolumeId>, expected);
        QTemporaryDir dir;
        const QString image = dir.filePath(u"image"_s);
        if (!make.isEmpty()) {
            const QString tool = make.takeFirst();
            // The tool's name is already taken off, so only arguments are searched. The anchors
            // limit the change to an argument that is exactly IMG; a label that merely contains it
            // would stay.
            make.replaceInStrings(QRegularExpression(u"^IMG$"_s), image);
            QVERIFY2(RunSystemTool(tool, make), qPrintable(tool));
        }
        if (!bootLabel.isEmpty()) {
            // ReadWrite keeps the image, which WriteOnly would truncate. The end of this block
            // closes the file, so the bytes are written out before the image is read.
            QFile file(image);
            // 0x2B is where FAT12 and FAT16 keep the label, so only rows with those may set
            // bootLabel, and to exactly 11 bytes: OLDNAME and 4 blanks.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(0x2B));
            QCOMPARE(file.write(bootLabel), 11);
        }
        const std::optional<VolumeId> read = SuperblockVolumeId(QFile::encodeName(image));
        // A mismatch ends the test here, so below this line read has a value whenever expected has
        // one.
        QCOMPARE(read.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(read->label, expected->label);
            QCOMPARE(read->uuid, expected->uuid);
        }
    }

    // A FIFO in place of the device is not read: opening it to read would wait for a writer.
    void fifoIsNotRead()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(u"fifo"_s));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(!SuperblockVolumeId(fifo));
    }

    void udevLinks_data()
    {
        // The fields are split at blanks, so a blank within a name must be written in its escaped
        // form.
        QTest::addColumn<QByteArrayList>("links"); // "KIND NAME DEVICE"
        QTest::addColumn<std::optional<VolumeId>>("expected"); // for sdb1
        QTest::newRow("label and UUID") << QByteArrayList{"by-label STICK sdb1", "by-uuid 1234-ABCD sdb1"}
                                        << id(u"STICK"_s, u"1234-ABCD"_s);
        // \x20 stands for a blank and \x2f for a slash, which no file name can contain.
        QTest::newRow("escaped bytes") << QByteArrayList{"by-label MY\\x20STICK\\x2fA sdb1"} << id(u"MY STICK/A"_s, QString());
        // The three escaped bytes make one character, so they must be unescaped before the UTF-8
        // is decoded.
        QTest::newRow("escaped UTF-8") << QByteArrayList{"by-label \\xe5\\xa4\\x8f_1 sdb1"} << id(u"夏_1"_s, QString());
        QTest::newRow("a backslash that escapes nothing") << QByteArrayList{"by-label A\\xZZ sdb1"}
                                                          << id(u"A\\xZZ"_s, QString());
        QTest::newRow("UUID only: no label") << QByteArrayList{"by-uuid 0b6f0e2c-1d2a sdb1", "by-label OTHER sdc1"}
                                             << id(QString(), u"0b6f0e2c-1d2a"_s);
        // sdb2 is on the same disk as sdb1 but is another device, so its UUID must not be taken.
        QTest::newRow("links to other devices only") << QByteArrayList{"by-label OTHER sdc1", "by-uuid 1111-2222 sdb2"}
                                                     << std::optional<VolumeId>();
        QTest::newRow("no links") << QByteArrayList() << std::optional<VolumeId>();
    }
    void udevLinks()
    {
        QFETCH(QByteArrayList, links);
        QFETCH(std::optional<VolumeId>, expected);
        QTemporaryDir dir;
        FakeSystem system(dir.path());
        // Plain files stand in for the device nodes. All three exist in every row, so only the
        // links differ.
        for (const char* device : {"sdb1", "sdb2", "sdc1"}) {
            QFile node(system.devRoot() + u"/"_s + QLatin1String(device));
            QVERIFY(node.open(QIODevice::WriteOnly));
        }
        for (const QByteArray& link : links) {
            const QByteArrayList f = link.split(' ');
            system.addDiskLink(f[0], f[1], f[2]);
        }
        const std::optional<VolumeId> read = VolumeIdFromLinks(system.devRoot(), system.devRoot() + u"/sdb1"_s);
        QCOMPARE(read.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(read->label, expected->label);
            QCOMPARE(read->uuid, expected->uuid);
        }
    }
};

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(VolumeIdTest)
#include "tst_volumeid.moc"
