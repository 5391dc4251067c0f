// The check of a medium and the restore of a run through the File menu's items, offscreen:
// the reports the user reads, the media the exchange dialog asks for, the files that land.
#include "engine/MediaRecord.h"
#include "engine/MediumCatalogue.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "winglue/ContentHash.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {
// Names the run in the catalogues and in the PC's record alike, so a restore can match a medium to
// the recorded run.
constexpr qint64 kRunStart = 1798200000;

// The number counts from 1, while the list from runMedia() counts from 0: medium 3 is media[2].
// File names are relative to the medium's root.
struct MediumContent {
    int number = 0;
    QList<std::pair<QString, QByteArray>> files;
};

// The three media of a run: two files each.
QList<MediumContent> runMedia()
{
    QList<MediumContent> media;
    // Medium 2 gets "m2/a file.txt" with "first of 2" and "m2/sub/b.bin" with 20002 times 'c'.
    // Names, sizes and bytes differ between media, so a file taken from the wrong one shows.
    for (int m = 1; m <= 3; ++m)
        media.append({m, {{u"m%1/a file.txt"_s.arg(m), "first of " + QByteArray::number(m)},
                          {u"m%1/sub/b.bin"_s.arg(m), QByteArray(20000 + m, char('a' + m))}}});
    return media;
}

// Puts Content on Medium as the run left it: its files and its catalogue.
void putMedium(TestMedium& medium, const MediumContent& content)
{
    // One TestMedium plays all the media of the run in turn, so the files of the one before have
    // to go first.
    medium.clear();
    // The three media share one label and have no uuid here; the number is what tells them apart.
    Catalogue catalogue{RecordKind::Copy, kRunStart, "/home/u", content.number, u"STICK"_s, {}, {}};
    for (const auto& [name, bytes] : content.files) {
        QDir().mkpath(QFileInfo(QFile::decodeName(medium.path()) + u'/' + name).absolutePath());
        // In a helper QVERIFY leaves the helper alone: the test is marked as failed, but its
        // caller goes on.
        QVERIFY(medium.write(name, bytes));
        // write() is not given this time, so a restored file that bears it got it from the
        // catalogue or the record, not from the file on the medium.
        catalogue.files.append({name.toUtf8(), quint64(bytes.size()), 1600000000 + content.number, Sha256Of(bytes)});
    }
    QVERIFY(medium.write(QFile::decodeName(CatalogueName(RecordKind::Copy, kRunStart, content.number)),
                         FormatCatalogue(catalogue)));
}

// Writes the PC's record of a finished run with the sizes and times that putMedium() lists, but no
// hashes. The tests call it before the window starts.
void recordRun(const QString& folder, const QList<MediumContent>& media)
{
    MediaRecord record = MediaRecord::Open(folder, RecordKind::Copy, kRunStart);
    for (const MediumContent& m : media) {
        RemovableDrive drive;
        drive.label = u"STICK"_s;
        record.MediumStarted(m.number, drive);
        for (const auto& [name, bytes] : m.files)
            record.FileCopied(m.number, name.toUtf8(), {0, quint64(bytes.size()), 1600000000 + m.number}, true);
    }
    record.Ended(kRunStart + 60);
    QVERIFY(record.Flush());
}
}

class MediumWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // The check of the medium in the chosen drive: its report names what it lost.
    void checkThroughTheMenu_data()
    {
        QTest::addColumn<QString>("damage");
        // Whole lines of the report, compared exactly, including the two spaces before a file
        // name.
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QString>("status");
        QTest::newRow("whole") << u""_s << QStringList{u"正常: 2 個"_s, u"破損: 0 個"_s, u"目録にないﾌｧｲﾙ: 1 個"_s}
                               << u"ﾒﾃﾞｨｱ検査: すべて正常"_s;
        QTest::newRow("a file changed")
            << u"changed"_s << QStringList{u"正常: 1 個"_s, u"破損: 1 個"_s, u"  m1/sub/b.bin"_s}
            << u"ﾒﾃﾞｨｱ検査: 破損または見つからないﾌｧｲﾙがあります"_s;
        QTest::newRow("a file removed")
            << u"removed"_s << QStringList{u"見つからない: 1 個"_s, u"  m1/sub/b.bin"_s}
            << u"ﾒﾃﾞｨｱ検査: 破損または見つからないﾌｧｲﾙがあります"_s;
        // The test writes no PC record either, so without its catalogue the medium has nothing
        // that describes it.
        QTest::newRow("no catalogue") << u"no catalogue"_s << QStringList{u"照合するものがありません (目録がなく、PCの記録にもこのﾒﾃﾞｨｱがありません)"_s}
                                      << u"ﾒﾃﾞｨｱ検査: 照合するものがありません"_s;
    }
    void checkThroughTheMenu()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, reported);
        QFETCH(QString, status);
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        // A real stick on a loop device, which the check mounts afresh before it reads.
        FormFixture f(QByteArray(), QDBusConnection(u"no disk service"_s), FormFixture::Drives::RealSystem);
        auto stick = TestMedium::Remountable(f.mediaDir() + u"/STICK"_s, 4096, TestMedium::Ext2);
        QVERIFY(stick && stick->markRemovable());
        // The fixture takes the stick over, so it is marked removable beforehand and reached
        // through the reference from here on.
        TestMedium& medium = f.addMedium(std::move(stick));
        putMedium(medium, runMedia()[0]);
        // Has to follow putMedium(), which empties the medium. It is the one unlisted file in the
        // report.
        QVERIFY(medium.write(u"the user's.txt"_s, "not the run's"));
        // 20001 bytes is the size medium 1's file had, so the size still fits and the hash alone
        // shows the change.
        if (damage == u"changed"_s)
            QVERIFY(medium.write(u"m1/sub/b.bin"_s, QByteArray(20001, 'x')));
        if (damage == u"removed"_s)
            QVERIFY(QFile::remove(QFile::decodeName(medium.path()) + u"/m1/sub/b.bin"_s));
        if (damage == u"no catalogue"_s)
            QVERIFY(QFile::remove(QFile::decodeName(medium.path() + '/' + CatalogueName(RecordKind::Copy, kRunStart, 1))));
        f.start();
        // The drive list may fill some time after the start, so the row is waited for before it is
        // chosen.
        QTRY_VERIFY(f.driveRow(medium) >= 0);
        f.chooseDrive(f.driveRow(medium));
        f.choose("MFCheck");
        // Read without waiting: the check must be over when choose() returns.
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().contains(u"ﾏｳﾝﾄし直して"_s), qPrintable(f.prompts.messages.first()));
        const QStringList lines = f.prompts.messages.first().split(u'\n');
        for (const QString& line : reported)
            QVERIFY2(lines.contains(line), qPrintable(f.prompts.messages.first()));
        QCOMPARE(f.status(), status);
        QVERIFY(!f.form()->IsBusy());
    }

    // The restore through the menu: the medium in the drive first, then the exchange dialog
    // asks for the others, which come in any order; from the PC's record it names the
    // medium it needs, from the catalogues alone it asks for more until the user ends it.
    void restoreThroughTheMenu_data()
    {
        QTest::addColumn<bool>("fromRecord");
        QTest::newRow("with the PC's record") << true;
        QTest::newRow("from the catalogues alone") << false;
    }
    void restoreThroughTheMenu()
    {
        QFETCH(bool, fromRecord);
        FormFixture f;
        const QList<MediumContent> media = runMedia();
        TestMedium& medium = f.addMedium(u"STICK"_s, 4096);
        // The run's second medium is in the drive at the start, so the restore cannot count on
        // beginning with the first.
        putMedium(medium, media[1]);
        if (fromRecord)
            recordRun(f.dataDir() + u"/brindlemar"_s, media);
        const QString destination = f.dir() + u"/restored"_s;
        QVERIFY(QDir().mkpath(destination));
        f.start();
        f.chooseDrive(0);
        f.prompts.answer(destination);
        QStringList causes;
        // The handler runs long after swapTo() has returned, so it holds index by value; what it
        // takes by reference lives until the test ends.
        const auto swapTo = [&](int index) {
            return [&, index](QDialog* dialog) {
                causes << dialog->findChild<QLabel*>(u"LCause"_s)->text();
                putMedium(medium, media[index]);
            };
        };
        // Medium 3 goes in first, then medium 1. The handlers are queued before the restore
        // starts, since its dialogs open while choose() is still running.
        f.modals.answer(u"BOK"_s, swapTo(2));
        f.modals.answer(u"BOK"_s, swapTo(0));
        // The catalogues alone do not tell that three media are all of the run, so a third dialog
        // comes after the last one was read, and the user ends it.
        if (!fromRecord)
            f.modals.answer(u"BAbort"_s, swapTo(0));
        f.choose("MFRestore");
        QCOMPARE(f.modals.unexpected(), 0);
        QCOMPARE(f.modals.pending(), 0);
        if (fromRecord) {
            // Medium 1 is asked for twice because medium 3 was put in first. That one is taken
            // too, as it was also needed, and is gone from the second dialog's list.
            QCOMPARE(f.modals.labels(), (QStringList{u"1枚目のﾒﾃﾞｨｱを挿入してください"_s, u"1枚目のﾒﾃﾞｨｱを挿入してください"_s}));
            QVERIFY2(causes[0].contains(u"1枚目 STICK"_s) && causes[0].contains(u"3枚目 STICK"_s), qPrintable(causes[0]));
            QVERIFY(!causes[1].contains(u"3枚目"_s));
        } else {
            QCOMPARE(f.modals.labels().size(), 3);
            QCOMPARE(f.modals.labels().first(), u"この回の別のﾒﾃﾞｨｱを挿入してください"_s);
        }
        for (const MediumContent& m : media)
            for (const auto& [name, bytes] : m.files) {
                QFile file(destination + u'/' + name);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
                QCOMPARE(file.readAll(), bytes);
                QCOMPARE(QFileInfo(file).lastModified().toSecsSinceEpoch(), 1600000000 + m.number);
            }
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().startsWith(u"復元しました: 6 個"_s), qPrintable(f.prompts.messages.first()));
        // Holds for the aborted dialog as well: ending the restore once all the files are back
        // reports no medium as left out.
        QVERIFY(!f.prompts.messages.first().contains(u"挿入されなかった"_s));
        QVERIFY(!f.form()->IsBusy());
    }

    // The record window's button restores what is chosen there: a run, one of its media, or
    // the files its filter shows; the medium in the drive is taken first when it is one of
    // them, the exchange dialog asks for the rest.
    void restoreFromTheRecordWindow_data()
    {
        QTest::addColumn<QString>("chosen");
        // Medium numbers from 1, not list indexes, in the order they are put in.
        QTest::addColumn<QList<int>>("swaps"); // the media put in after the one in the drive
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("a run") << u"run"_s << QList<int>{3, 1}
                               << QStringList{u"m1/a file.txt"_s, u"m1/sub/b.bin"_s, u"m2/a file.txt"_s,
                                              u"m2/sub/b.bin"_s, u"m3/a file.txt"_s, u"m3/sub/b.bin"_s};
        // Medium 2 in the drive is no part of this choice, so the first dialog already asks for
        // medium 3.
        QTest::newRow("one of its media") << u"medium 3"_s << QList<int>{3}
                                          << QStringList{u"m3/a file.txt"_s, u"m3/sub/b.bin"_s};
        // The filter leaves one file on each medium, so all three media are still needed, for 3
        // files instead of 6.
        QTest::newRow("the files the filter shows")
            << u"filter"_s << QList<int>{1, 3} << QStringList{u"m1/a file.txt"_s, u"m2/a file.txt"_s, u"m3/a file.txt"_s};
    }
    void restoreFromTheRecordWindow()
    {
        QFETCH(QString, chosen);
        QFETCH(QList<int>, swaps);
        QFETCH(QStringList, restored);
        FormFixture f;
        const QList<MediumContent> media = runMedia();
        TestMedium& medium = f.addMedium(u"STICK"_s, 4096);
        putMedium(medium, media[1]);
        recordRun(f.dataDir() + u"/brindlemar"_s, media);
        const QString destination = f.dir() + u"/restored"_s;
        QVERIFY(QDir().mkpath(destination));
        f.start();
        f.chooseDrive(0);
        f.modals.answer(u"BRestore"_s, [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            if (chosen == u"filter"_s)
                dialog->findChild<QLineEdit*>(u"EFilter"_s)->setText(u"a file"_s);
            // The rows are read in the background. Taking an index before the loading text is gone
            // and the one run is there could pick nothing.
            QTRY_VERIFY(dialog->findChild<QLabel*>(u"LState"_s)->text() != u"読み込み中…"_s);
            QTRY_VERIFY(tree->model()->rowCount() == 1);
            const QModelIndex run = tree->model()->index(0, 0);
            // Row 2 under the run is its third medium. With a filter the run itself is chosen, and
            // the filter narrows its files.
            tree->setCurrentIndex(chosen == u"medium 3"_s ? tree->model()->index(2, 0, run) : run);
        });
        f.prompts.answer(destination);
        // m is held by value, because the handler runs after this loop is over.
        for (int m : swaps)
            f.modals.answer(u"BOK"_s, [&, m](QDialog*) { putMedium(medium, media[m - 1]); });
        f.choose("MFRecord");
        // The restore begun from the record window may outlast choose(), so the files are looked
        // at once the form is idle.
        f.awaitIdle();
        QCOMPARE(f.modals.unexpected(), 0);
        QCOMPARE(f.modals.pending(), 0);
        if (chosen == u"medium 3"_s)
            QCOMPARE(f.modals.labels().last(), u"3枚目のﾒﾃﾞｨｱを挿入してください"_s);
        QStringList there;
        // Cuts the destination and its slash, which leaves "m1/a file.txt" as the rows write it.
        for (QDirIterator it(destination, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            there << it.next().mid(destination.size() + 1);
        // The iterator promises no order, and the rows list their files sorted. Comparing the full
        // lists also shows that nothing outside the choice was restored.
        there.sort();
        QCOMPARE(there, restored);
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().startsWith(u"復元しました: %1 個"_s.arg(restored.size())),
                 qPrintable(f.prompts.messages.first()));
    }
};

BRINDLEMAR_TEST_MAIN(MediumWindowTest)
#include "tst_mediumwindow.moc"
