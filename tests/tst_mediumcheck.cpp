// The check of a medium: what it finds whole, damaged and missing, from the catalogues at the
// medium's root or from the PC's record of it, and the exit status of `brindlemar --check`.
#include "engine/MediaRecord.h"
#include "engine/MediaRecordReader.h"
#include "engine/MediumCatalogue.h"
#include "engine/MediumCheck.h"
#include "tests/harness/MediaTestMain.h"
#include "winglue/ContentHash.h"
#include "winglue/LinuxPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The catalogue's name and contents and the PC's record all take this one start time. Since the
// catalogue rows give the record no medium, the time and kind are what tie the check's result to
// it.
constexpr qint64 kRunStart = 1798200000;

// Keeps the texts the check shows while it works; the test asks just that there was at least one.
class CountingHost : public JobHost {
public:
    bool Wanted() override { return true; }
    void ShowStatus(const QString& text) override { statuses.append(text); }
    QStringList statuses;
};

// n must be a multiple of 4: the buffer starts uninitialised and is filled in 32-bit words, so a
// remainder would stay unset. 300 * 1024 bytes make 76800 words. Random content also gives
// changeOnDevice() a start it can find in the image without a chance match.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), n / 4);
    return bytes;
}

// Changes the first bytes of Old in the medium's image (the device), not through its file
// system.
bool changeOnDevice(const QByteArray& image, const QByteArray& old)
{
    QFile file(QFile::decodeName(image));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = file.readAll();
    // Looks for the start of the file alone, because its later blocks need not follow one another
    // in the image. Content that is not found gives false, so the row fails instead of checking an
    // undamaged medium.
    const qsizetype at = all.indexOf(old.left(4096));
    if (at < 0 || !file.seek(at + 100))
        return false;
    // XOR with a value other than zero always yields another byte (0x00 becomes 0x5a, 0x5a becomes
    // 0x00). The file's size stays the same, so only its content can give the damage away.
    const char flipped = char(all[at + 100] ^ 0x5a);
    return file.write(&flipped, 1) == 1 && file.flush();
}

// Empty when no removable drive is mounted at exactly this path, so markRemovable() has to come
// before the call.
std::optional<RemovableDrive> driveAt(Port& port, const QByteArray& mountPoint)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == mountPoint)
            return drive;
    return std::nullopt;
}

QString program()
{
    return TestHelper(u"../brindlemar"_s);
}
}

class MediumCheckTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised once per row, and then names that row's mount point, records folder and data home
    // (m1, records1, home1), so no row meets the records of an earlier one.
    int m_media = 0;

private slots:
    void initTestCase()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QVERIFY(m_dir.isValid());
        // A failure here ends the whole test before a row runs, as each row starts the program at
        // its end.
        QVERIFY2(QFile::exists(program()), "the program is not built beside the tests");
    }

    // Each row: what lists the medium's files, what happened to one of them on the device,
    // what the check says of it, and the program's exit status.
    void theCheckNamesWhatTheMediumLost_data()
    {
        QTest::addColumn<QString>("listing"); // catalogue, record, none
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("whole");
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QStringList>("missing");
        // 0 when all that is listed is whole, 1 when something listed is damaged, missing or off
        // the medium, 2 when there was nothing to compare with.
        QTest::addColumn<int>("status");
        const QStringList none;
        QTest::newRow("catalogue, all whole") << u"catalogue"_s << u""_s << 3 << none << none << 0;
        QTest::newRow("catalogue, a byte changed on the device")
            << u"catalogue"_s << u"changed"_s << 2 << QStringList{u"a/b c.bin"_s} << none << 1;
        QTest::newRow("catalogue, a file cut short")
            << u"catalogue"_s << u"cut"_s << 2 << QStringList{u"a/b c.bin"_s} << none << 1;
        QTest::newRow("catalogue, a file removed")
            << u"catalogue"_s << u"removed"_s << 2 << none << QStringList{u"a/b c.bin"_s} << 1;
        // A name off the medium names nothing of it: the file there is not read as the medium's.
        QTest::newRow("catalogue, a name leading off the medium") << u"catalogue"_s << u"off"_s << 3 << none << none << 1;
        // FileCopied() is handed a size and a time but no hash, so the record rows cover size and
        // presence; a changed byte of the same size appears among the catalogue rows alone.
        QTest::newRow("record, all whole by size") << u"record"_s << u""_s << 3 << none << none << 0;
        QTest::newRow("record, a file cut short")
            << u"record"_s << u"cut"_s << 2 << QStringList{u"a/b c.bin"_s} << none << 1;
        QTest::newRow("record, a file removed")
            << u"record"_s << u"removed"_s << 2 << none << QStringList{u"a/b c.bin"_s} << 1;
        QTest::newRow("no catalogue, no record") << u"none"_s << u""_s << 0 << none << none << 2;
    }
    void theCheckNamesWhatTheMediumLost()
    {
        QFETCH(QString, listing);
        QFETCH(QString, damage);
        QFETCH(int, whole);
        QFETCH(QStringList, damaged);
        QFETCH(QStringList, missing);
        QFETCH(int, status);

        LinuxPortConfig config;
        // No connection of this name was opened, so Qt gives a disconnected one and the port finds
        // no disk service on it.
        config.bus = QDBusConnection(u"no disk service"_s);
        LinuxPort port(config);
        auto stick = TestMedium::Remountable(m_dir.filePath(u"m%1"_s.arg(++m_media)), 8 * 1024, TestMedium::Ext2);
        QVERIFY(stick && stick->markRemovable());
        const std::optional<RemovableDrive> drive = driveAt(port, stick->path());
        QVERIFY2(drive, "the medium is not a removable drive of the port's list");
        const QString records = m_dir.filePath(u"records%1"_s.arg(m_media));

        const QList<std::pair<QByteArray, QByteArray>> files{
            {"top.bin", randomBytes(200 * 1024)}, {"a/b c.bin", randomBytes(300 * 1024)}, {"a/z.txt", "small"}};
        Catalogue catalogue{RecordKind::Copy, kRunStart, "/home/u", 1, drive->label, drive->uuid, {}};
        // Opened in all rows, but told of a medium and its files in the record rows alone. In a
        // catalogue row the findings can therefore come from nothing but the catalogue on the
        // medium.
        MediaRecord record = MediaRecord::Open(records, RecordKind::Copy, kRunStart);
        if (listing == u"record"_s)
            record.MediumStarted(1, *drive);
        QVERIFY(QDir().mkpath(QFile::decodeName(stick->path()) + u"/a"_s));
        for (const auto& [name, bytes] : files) {
            QVERIFY(stick->write(QFile::decodeName(name), bytes));
            catalogue.files.append({name, quint64(bytes.size()), 1700000000, Sha256Of(bytes)});
            if (listing == u"record"_s)
                record.FileCopied(1, name, {0, quint64(bytes.size()), 1700000000}, true);
        }
        record.Ended(kRunStart + 60);
        // The check is given the folder, not this object, so the record must be in its file before
        // CheckMedium() runs.
        QVERIFY(record.Flush());
        QVERIFY(stick->write(u"not listed.txt"_s, "the user's own"));
        // The outside file exists with the very size and hash listed. A check that followed the
        // name would count 4 whole files instead of 3.
        if (damage == u"off"_s) {
            const QByteArray outside = "beside the medium";
            QFile beside(QFileInfo(QFile::decodeName(stick->path())).absolutePath() + u"/outside.bin"_s);
            QVERIFY(beside.open(QIODevice::WriteOnly) && beside.write(outside) == outside.size());
            catalogue.files.append({"../outside.bin", quint64(outside.size()), 1700000000, Sha256Of(outside)});
        }
        if (listing == u"catalogue"_s)
            QVERIFY(stick->write(QFile::decodeName(CatalogueName(RecordKind::Copy, kRunStart, 1)),
                                 FormatCatalogue(catalogue)));
        ::sync();

        const QString damagedFile = QFile::decodeName(stick->path()) + u"/a/b c.bin"_s;
        // Needs the sync above: until the blocks have reached the device, the image has no such
        // content to find.
        if (damage == u"changed"_s)
            QVERIFY(changeOnDevice(stick->image(), files[1].second));
        if (damage == u"cut"_s)
            QVERIFY(QFile::resize(damagedFile, 1000));
        if (damage == u"removed"_s)
            QVERIFY(QFile::remove(damagedFile));

        CountingHost host;
        const CheckResult result = CheckMedium(port, {stick->path(), drive, records}, host);
        // The byte was flipped beneath the mounted file system, whose cache may still hold the old
        // content. Mounting afresh makes the check read what the device holds.
        QCOMPARE(result.remount, std::optional(RemountOutcome::Remounted));
        QCOMPARE(result.whole, whole);
        QStringList damagedNames, missingNames;
        for (const QByteArray& f : result.damaged)
            damagedNames << QFile::decodeName(f);
        for (const QByteArray& f : result.missing)
            missingNames << QFile::decodeName(f);
        QCOMPARE(damagedNames, damaged);
        QCOMPARE(missingNames, missing);
        QCOMPARE(CheckExitStatus(result), status);
        // The catalogue lies on the medium as well, yet is not counted as unlisted.
        if (listing == u"catalogue"_s)
            QCOMPARE(result.unlisted, 1); // the user's file; counted, no error
        for (const QString& name : damaged + missing)
            QVERIFY2(CheckReport(result).contains(name), qPrintable(CheckReport(result)));
        QVERIFY(!host.statuses.isEmpty());

        // The result is added to the run's record, which reads as before.
        if (listing != u"none"_s) {
            QCOMPARE(result.recordsNoted, QStringList{record.fileName()});
            QFile file(record.fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArrayList lines = file.readAll().split('\n');
            // The text ends in a line break, so split() leaves an empty last element: "a\nb\n"
            // gives "a", "b", "", and the last line is at size - 2. value() returns an empty array
            // if there are too few lines.
            const QByteArray last = lines.value(lines.size() - 2);
            QVERIFY2(last.startsWith("# checked\t1\t"), last.constData());
            // Whole, damaged and missing in this order, so the row with a changed byte ends in 2,
            // 1, 0.
            QVERIFY(last.endsWith(QByteArray::number(whole) + '\t' + QByteArray::number(damaged.size()) + '\t'
                                  + QByteArray::number(missing.size())));
            const std::optional<RecordedRun> read = ScanMediaRecord(record.fileName());
            QVERIFY(read);
            // The added line stands after the run's end and must not make the run look unfinished.
            QCOMPARE(read->end, RecordEnd::Ended);
            QCOMPARE(read->fileCount, listing == u"record"_s ? 3 : 0);
        }

        // The program in a terminal says the same by its exit status.
        const QByteArray mountPoint = result.mountPoint;
        QProcess check;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without these variables the program has no display to connect to, as in a plain
        // terminal.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        environment.insert(u"XDG_DATA_HOME"_s, QFileInfo(records).absolutePath() + u"/home%1"_s.arg(m_media));
        environment.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
        QVERIFY(QDir().mkpath(environment.value(u"XDG_DATA_HOME"_s)));
        // The program gets no records folder as an argument; it looks in "brindlemar" under the
        // data home, which this link leads to the row's own records. link() fails on an existing
        // name, hence a new home for each row.
        QVERIFY(QFile::link(records, environment.value(u"XDG_DATA_HOME"_s) + u"/brindlemar"_s));
        check.setProcessEnvironment(environment);
        check.start(program(), {u"--check"_s, QFile::decodeName(mountPoint)});
        QVERIFY(check.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(check.readAllStandardOutput());
        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QVERIFY2(check.exitCode() == status, qPrintable(out + QString::fromLocal8Bit(check.readAllStandardError())));
        for (const QString& name : damaged + missing)
            QVERIFY2(out.contains(name), qPrintable(out));
        QVERIFY(stick->unmount());
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, MediumCheckTest)
#include "tst_mediumcheck.moc"
