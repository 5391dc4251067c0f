// The size calculation and the status summary, through the main window.
#include "support/ByteSum.h"
#include "support/FileDir.h"
#include "support/FolderSizes.h"
#include "support/RunSummary.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/NoReadOverride.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QFile>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The room becomes DefaultDiskFreeSpace, which the expected texts below use as the divisor for the
// media count. A room of 0 is the way to get a summary without its media part.
QByteArray settings(qint64 room, const QByteArray& masks = "*.*")
{
    return "[Program]\r\nListMask=" + masks + "\r\nDefaultDiskFreeSpace=" + QByteArray::number(room)
        + "\r\n";
}

// The record of the row with Text: its file count and bytes, or -1, -1 without one.
QPair<qint64, qint64> record(const FormFixture& app, const QString& text)
{
    for (int r = 0; r < app.rowCount(); ++r) {
        const FolderRow* row = app.row(r);
        if (row->text() == text)
            return row->item ? QPair<qint64, qint64>(row->item->FileCount, row->item->TotalBytes)
                             : QPair<qint64, qint64>(-1, -1);
    }
    qFatal("no row %s", qPrintable(text));
}

// Idle again: every menu usable, the size item back in place of its stop item.
void verifyIdle(const FormFixture& app)
{
    // A failed QVERIFY returns from this helper alone, and the calling test goes on. A caller that
    // must not continue has to ask QTest::currentTestFailed() afterwards.
    QVERIFY(!app.form()->IsBusy());
    for (const char* m : {"MFile", "MEdit", "MSetting", "MHelp"})
        QVERIFY2(app.menu(m)->menuAction()->isEnabled(), m);
    QVERIFY(app.action("MEFileSize")->isVisible());
    QVERIFY(!app.action("MEFileSizeStop")->isVisible());
}

// A sparse file of Size bytes, with its folders.
bool makeSparse(const QByteArray& path, qint64 size)
{
    // The folder has to exist before open can create the file, and resize needs the open file; the
    // && chain keeps that order and stops at the first failure. Growing an empty file by resize
    // writes no data, so on a file system with sparse files a huge size takes almost no room.
    QFile file(QFile::decodeName(path));
    return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly)
        && file.resize(size);
}

using Sizes = QList<qint64>;
}

class SizesTest : public QObject {
    Q_OBJECT
private slots:
    void summary_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("status");
        Sizes example(1233, 4605);
        example.append(936); // 5,678,901 bytes in 1,234 files
        QTest::newRow("example") << example << qint64(1457664)
                                 << QStringLiteral("1,234 ﾌｧｲﾙ 5,678,901 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 4 枚");
        QTest::newRow("0 bytes need one medium") << Sizes{0} << qint64(1000)
                                                 << QStringLiteral("1 ﾌｧｲﾙ 0 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚");
        QTest::newRow("just under two media") << Sizes{1000, 999} << qint64(1000)
                                              << QStringLiteral("2 ﾌｧｲﾙ 1,999 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 2 枚");
        QTest::newRow("exactly two media's room gives 3") << Sizes{1000, 1000} << qint64(1000)
                                                          << QStringLiteral("2 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 3 枚");
        QTest::newRow("no room known, no media part") << Sizes{123456, 1} << qint64(0)
                                                      << QStringLiteral("2 ﾌｧｲﾙ 123,457 ﾊﾞｲﾄ");
        QTest::newRow("empty folder") << Sizes{} << qint64(1457664)
                                      << QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚");
    }
    void summary()
    {
        QFETCH(Sizes, sizes);
        QFETCH(qint64, room);
        QFETCH(QString, status);
        FormFixture app(settings(room));
        QDir().mkpath(app.dir() + QStringLiteral("/src"));
        for (int i = 0; i < sizes.size(); ++i)
            app.writeFile(QStringLiteral("src/d%1/f%2").arg(i % 3).arg(i), QByteArray(sizes[i], 'x'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), status);
        QVERIFY(app.sizesKnown());
        QVERIFY(app.prompts.errors.isEmpty());
        verifyIdle(app);
    }

    void emptyFolderList()
    {
        FormFixture app(settings(1000));
        app.start();
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
        QVERIFY(app.sizesKnown());
    }

    // Every row gets its own record; the masks and the attribute selection decide what counts.
    void masksAndRecords_data()
    {
        // The four files written below hold 10, 1, 1,000 and 100 bytes. The root columns cover
        // just the files directly in src, because files in sub belong to the row of sub.
        QTest::addColumn<QByteArray>("masks");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("rootFiles");
        QTest::addColumn<qint64>("rootBytes");
        QTest::newRow("*.*") << QByteArray("*.*") << QStringLiteral("4 ﾌｧｲﾙ 1,111 ﾊﾞｲﾄ") << 2LL << 11LL;
        // a.txt fits both *.txt and a*. Adding up the matches of each mask separately would count
        // it twice; the expected total is 10 + 1,000 bytes in 2 files.
        QTest::newRow("a file that two masks match counts once")
            << QByteArray("*.txt,a*,*.TXT") << QStringLiteral("2 ﾌｧｲﾙ 1,010 ﾊﾞｲﾄ") << 1LL << 10LL;
        QTest::newRow("masks that match nothing") << QByteArray("*.none,../*") << QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ")
                                                  << 0LL << 0LL;
    }
    void masksAndRecords()
    {
        QFETCH(QByteArray, masks);
        QFETCH(QString, status);
        QFETCH(qint64, rootFiles);
        QFETCH(qint64, rootBytes);
        FormFixture app(settings(0, masks));
        app.writeFile(u"src/a.txt"_s, QByteArray(10, 'a'));
        app.writeFile(u"src/b.dat"_s, QByteArray(1, 'b'));
        app.writeFile(u"src/sub/a2.txt"_s, QByteArray(1000, 'c'));
        app.writeFile(u"src/sub/c.dat"_s, QByteArray(100, 'd'));
        // Neither a FIFO (opening it would hang) nor a folder is a file.
        QCOMPARE(mkfifo(app.path(u"src/pipe.txt"_s).constData(), 0644), 0);
        // The folder's name fits *.txt, yet it must not add to the file count of its parent. It
        // gets a row of its own instead, checked below as 0 files and 0 bytes.
        QDir().mkpath(app.dir() + QStringLiteral("/src/afolder.txt"));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), status);
        QCOMPARE(record(app, u"/"_s), qMakePair(rootFiles, rootBytes));
        QCOMPARE(record(app, u"/afolder.txt/"_s), qMakePair(0LL, 0LL));
    }

    // Sizes far beyond 32 bits, and totals beyond what a double holds exactly; the source is
    // a drive root, whose rows have no leading "/".
    void hugeSparseFiles()
    {
        FormFixture app;
        TestMedium& drive = app.addMedium(u"DRIVE"_s, 1024 * 1024); // 1 GiB: 2^30 per medium
        if (!drive.mounted())
            QSKIP("cannot mount media here");
        TestMedium source(app.dir() + QStringLiteral("/srcfs"), 1024);
        QVERIFY(source.mounted());
        const qint64 fiveGiB = 5LL << 30;
        const qint64 total = (1LL << 60) - 1;
        QVERIFY(makeSparse(source.path() + "/big/five.bin", fiveGiB));
        QVERIFY(makeSparse(source.path() + "/rest.bin", total - fiveGiB));
        app.start();
        app.chooseSource(QFile::decodeName(source.path()));
        QCOMPARE(app.rowTexts(), (QStringList{u""_s, u"big/"_s}));
        app.chooseDrive(0);
        app.choose("MEFileSize");
        QVERIFY(app.prompts.errors.isEmpty());
        QCOMPARE(record(app, u"big/"_s), qMakePair(1LL, fiveGiB));
        // (2^60 - 1) div 2^30 = 2^30 - 1, plus one; in floating point it would be 2^30 + 1.
        QCOMPARE(app.status(),
                 QStringLiteral("2 ﾌｧｲﾙ 1,152,921,504,606,846,975 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1073741824 枚"));
    }

    // Two sparse files of 5 EiB: the sums stop at the largest 64-bit size and say "at least"
    // (以上), in a row's record and across rows, and so does the count of media; the copy
    // run's own sum of rows not sized is held the same way.
    void sumsBeyond64Bits_data()
    {
        QTest::addColumn<QString>("second"); // where the second file lies
        QTest::addColumn<qint64>("rootFiles");
        QTest::newRow("in one folder") << u"b.bin"_s << 2LL;
        QTest::newRow("in two folders") << u"sub/b.bin"_s << 1LL;
    }
    void sumsBeyond64Bits()
    {
        QFETCH(QString, second);
        QFETCH(qint64, rootFiles);
        FormFixture app;
        TestMedium& drive = app.addMedium(u"DRIVE"_s, 1024 * 1024); // 1 GiB: 2^30 per medium
        if (!drive.mounted())
            QSKIP("cannot mount media here");
        TestMedium source(app.dir() + QStringLiteral("/srcfs"), 1024);
        QVERIFY(source.mounted());
        const qint64 fiveEiB = 5LL << 60;
        QVERIFY(makeSparse(source.path() + "/a.bin", fiveEiB));
        QVERIFY(makeSparse(source.path() + '/' + QFile::encodeName(second), fiveEiB));
        app.start();
        app.chooseSource(QFile::decodeName(source.path()));
        app.chooseDrive(0);
        app.choose("MEFileSize");
        QVERIFY(app.prompts.errors.isEmpty());
        QCOMPARE(record(app, u""_s), qMakePair(rootFiles, rootFiles == 2 ? kMostBytes : fiveEiB));
        // (2^63 - 1) div 2^30 = 2^33 - 1, plus one.
        QCOMPARE(app.status(),
                 u"2 ﾌｧｲﾙ 9,223,372,036,854,775,807 ﾊﾞｲﾄ以上 / ﾒﾃﾞｨｱ 8589934592 枚以上"_s);
        QCOMPARE(FolderBytes(source.path(), "", {u"*.*"_s}), rootFiles == 2 ? kMostBytes : fiveEiB);
        RunTally tally;
        tally.addCopied(fiveEiB, 1);
        tally.addCopied(fiveEiB, 1);
        QCOMPARE(tally.bytes, kMostBytes);
    }

    // The stop item ends a calculation under way: "計算中止", no summary until a calculation
    // runs through, each row with its old record or a fresh one, the fresh ones first.
    // (Where exactly the stop takes effect: tst_folderjobs.)
    void stop()
    {
        FormFixture app(settings(1000));
        for (int r = 0; r < 40; ++r)
            for (int f = 0; f < 50; ++f)
                app.writeFile(u"src/d%1/f%2"_s.arg(r, 2, 10, QLatin1Char('0')).arg(f), "x");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("2,000 ﾌｧｲﾙ 2,000 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 3 枚"));

        // Every file grows: a fresh record tells the new size; and the masks changed (as the
        // mask dialog leaves it), so that the sizes are not known.
        for (int r = 0; r < 40; ++r)
            for (int f = 0; f < 50; ++f)
                app.writeFile(u"src/d%1/f%2"_s.arg(r, 2, 10, QLatin1Char('0')).arg(f), "xx");
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("EExt"));
            QTest::keyClicks(field, u"none.none"_s); // a mask that adds no file
            QTest::keyClick(field, Qt::Key_Return);
        });
        app.choose("MSExt");
        QVERIFY(!app.sizesKnown());
        // The calculation goes on its own thread: the window is sizing until its end is told.
        app.action("MEFileSize")->trigger();
        QVERIFY(app.action("MEFileSizeStop")->isVisible());
        app.choose("MEFileSizeStop");
        QCOMPARE(app.status(), QStringLiteral("計算中止"));
        QVERIFY(!app.sizesKnown());
        verifyIdle(app);
        bool older = false;
        for (int r = 1; r < app.rowCount(); ++r) {
            const QPair<qint64, qint64> got = record(app, app.row(r)->text());
            const bool fresh = got.first == 50 && got.second == 100;
            if (older)
                QVERIFY2(got == qMakePair(50LL, 50LL), qPrintable(app.row(r)->text()));
            else if (!fresh) // the row stopped while measured has its files and part of its bytes
                QVERIFY2(got.first == 50 && got.second >= 50 && got.second <= 100,
                         qPrintable(app.row(r)->text()));
            older = older || !fresh;
        }

        // No summary until a calculation runs through.
        app.widget<QListWidget>("CLBFolderList")->setCurrentRow(1);
        QTest::keyClick(app.widget<QListWidget>("CLBFolderList"), Qt::Key_Space);
        QCOMPARE(app.row(1)->checkState(), Qt::Unchecked);
        QCOMPARE(app.status(), QStringLiteral("計算中止"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("1,950 ﾌｧｲﾙ 3,900 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 4 枚"));
    }

    // A file that cannot be opened ends the calculation with a report that names it; the
    // window is idle again and no summary claims to be complete.
    void unreadableFile()
    {
        FormFixture app(settings(1000));
        app.writeFile(u"src/a/ok"_s, QByteArray(10, 'o'));
        const QByteArray locked = app.writeFile(u"src/b/locked"_s, QByteArray(10, 'l'));
        app.writeFile(u"src/c/later"_s, QByteArray(10, 'l'));
        QCOMPARE(::chmod(locked.constData(), 0), 0);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        {
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            const int fd = ::open(locked.constData(), O_RDONLY);
            if (fd >= 0)
                ::close(fd);
            QVERIFY(fd < 0);
            app.choose("MEFileSize");
        }
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY2(app.prompts.errors.first().contains(QFile::decodeName(locked)),
                 qPrintable(app.prompts.errors.first()));
        QVERIFY(!app.sizesKnown());
        verifyIdle(app);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(record(app, u"/c/"_s), qMakePair(-1LL, -1LL));
        QVERIFY(!app.status().contains(QStringLiteral("ﾊﾞｲﾄ")));
        // A click on a check box shows no summary from the broken run.
        app.widget<QListWidget>("CLBFolderList")->setCurrentRow(0);
        QTest::keyClick(app.widget<QListWidget>("CLBFolderList"), Qt::Key_Space);
        QVERIFY(!app.status().contains(QStringLiteral("ﾊﾞｲﾄ")));

        // Readable again: the next run goes through.
        QCOMPARE(::chmod(locked.constData(), 0644), 0);
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("3 ﾌｧｲﾙ 30 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"));
    }

    // Whether a file can be opened decides between its size and a report: the owner's bits
    // for its owner, the group's for the rest of its group, the others' for everyone else;
    // a link counts as the file it leads to.
    void whoMayRead_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("ourGroup");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("readable");
        QTest::newRow("ours, owner may read") << true << true << 0400 << false << true;
        QTest::newRow("ours, no one may read") << true << true << 0 << false << false;
        QTest::newRow("ours, only group and others may read") << true << true << 0044 << false << false;
        QTest::newRow("another's, others may read") << false << false << 0604 << false << true;
        QTest::newRow("another's, our group may read") << false << true << 0640 << false << true;
        QTest::newRow("another's in our group, only others may read") << false << true << 0604 << false << false;
        QTest::newRow("another's, only its owner may read") << false << false << 0600 << false << false;
        QTest::newRow("a link to ours that we may read") << true << true << 0644 << true << true;
        QTest::newRow("a link to another's that we may not read") << false << false << 0600 << true << false;
    }
    void whoMayRead()
    {
        QFETCH(bool, ours);
        QFETCH(bool, ourGroup);
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QFETCH(bool, readable);
        if ((!ours || !ourGroup) && geteuid() != 0)
            QSKIP("only root can give a file away");
        FormFixture app(settings(0));
        app.writeFile(u"src/a/ok"_s, QByteArray(10, 'o'));
        const QByteArray file = app.writeFile(u"data/file"_s, QByteArray(100, 'f'));
        const QByteArray entry = app.path(u"src/b/entry"_s);
        QVERIFY(QDir().mkpath(QFile::decodeName(ExtractFilePath(entry))));
        if (throughLink)
            QCOMPARE(::symlink(file.constData(), entry.constData()), 0);
        else
            QCOMPARE(::rename(file.constData(), entry.constData()), 0);
        const QByteArray target = throughLink ? file : entry;
        QCOMPARE(::chown(target.constData(), ours ? geteuid() : geteuid() + 4321,
                         ourGroup ? getegid() : getegid() + 4321),
                 0);
        QCOMPARE(::chmod(target.constData(), mode_t(mode)), 0);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        {
            NoReadOverride asUser;
            QVERIFY(asUser.active());
            app.choose("MEFileSize");
        }
        if (readable) {
            QVERIFY(app.prompts.errors.isEmpty());
            QCOMPARE(record(app, u"/b/"_s), qMakePair(1LL, 100LL));
            QCOMPARE(app.status(), QStringLiteral("2 ﾌｧｲﾙ 110 ﾊﾞｲﾄ"));
        } else {
            QCOMPARE(app.prompts.errors.size(), 1);
            QVERIFY2(app.prompts.errors.first().contains(QFile::decodeName(entry)),
                     qPrintable(app.prompts.errors.first()));
            QVERIFY(!app.sizesKnown());
        }
        verifyIdle(app);
    }

    // Only checked rows count: unchecked and grayed ones (left by an aborted copy) do not.
    void onlyCheckedRowsCount()
    {
        FormFixture app;
        app.writeFile(u"src/r"_s, QByteArray(1, 'r'));
        app.writeFile(u"src/a/x"_s, QByteArray(10, 'a'));
        app.writeFile(u"src/b/y"_s, QByteArray(100, 'b'));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
        QCOMPARE(app.status(), QStringLiteral("3 ﾌｧｲﾙ 111 ﾊﾞｲﾄ"));
        app.row(2)->setCheckState(Qt::PartiallyChecked); // as an aborted copy leaves it
        app.widget<QListWidget>("CLBFolderList")->setCurrentRow(1);
        QTest::keyClick(app.widget<QListWidget>("CLBFolderList"), Qt::Key_Space); // uncheck /a/
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 1 ﾊﾞｲﾄ"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included after
// it, or its meta-object would be missing at link time.
BRINDLEMAR_TEST_MAIN(SizesTest)
#include "tst_sizes.moc"
