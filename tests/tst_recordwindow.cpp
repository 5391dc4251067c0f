// The record of the media in the window: the File menu's item opens the runs, newest first,
// with their media and files, and the filter field keeps the files whose path holds what
// is typed, each under the medium that holds it.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <ctime>
#include <sys/file.h>

using namespace Qt::StringLiterals;

namespace {
// Two runs as the engine records them: a copy run over two media, and a later differential
// copy that was aborted, with names holding a tab, a backslash and bytes that are not UTF-8.
const QByteArray kHead = "# brindlemar media record 1\n# file lines: medium, path on the medium, size in bytes, "
                         "last write (UTC), verified (yes or no), separated by tabs\n";
// Built from kHead, which is defined above in the same source file and is therefore initialised
// first. The copy run has two media with two files each, and notes.txt is the one file marked as
// not verified.
const QByteArray kCopyRun = kHead
    + "# run\tcopy\t2026/08/01-09:00:00\n"
      "# medium\t1\tSUMMER\t1234-ABCD\t1474560\n"
      "1\t/photos/夏休み_1.jpg\t1000\t2026/07/30-12:00:00\tyes\n"
      "1\t/photos/beach.JPG\t2000\t2026/07/30-12:01:00\tyes\n"
      "# finished\t1\t2026/08/01-09:05:00\tyes\n"
      "# medium\t2\tWINTER\t5678-EF01\t1474560\n"
      "2\t/photos/夏休み_4.jpg\t3000\t2026/07/31-08:00:00\tyes\n"
      "2\t/docs/notes.txt\t10\t2026/07/31-08:30:00\tno\n"
      "# finished\t2\t2026/08/01-09:09:00\tno\n"
      "# ended\t2026/08/01-09:09:01\n";
// In the file, a tab inside a name is a backslash and a t, and a backslash is doubled; the window
// has to show the plain characters again. The byte 0x83 can't begin a UTF-8 character, so it
// becomes U+FFFD, while 0x65 after it is a plain e. The medium's last two fields are empty, and an
// aborted line stands where the copy run has finished lines.
const QByteArray kDiffRun = kHead
    + "# run\tdiff\t2026/09/01-10:00:00\n"
      "# medium\t1\tAUTUMN\t\t\n"
      "1\t/photos/夏休み_5.jpg\t5000\t2026/08/20-18:00:00\tyes\n"
      "1\t/a\\tb/Tab\\\\name.txt\t6\t2026/08/21-18:00:00\tyes\n"
      "1\t/sjis/\x83\x65.txt\t7\t2026/08/22-18:00:00\tyes\n"
      "# aborted\t2026/09/01-10:02:00\n"
      "# ended\t2026/09/01-10:02:01\n";

// Has to return void, because QVERIFY and QCOMPARE leave the function without a value. A failure
// here ends the helper only, and the calling test goes on.
void writeRecord(const FormFixture& app, const QString& name, const QByteArray& text)
{
    const QString folder = app.dataDir() + u"/brindlemar"_s;
    QDir().mkpath(folder);
    QFile file(folder + u"/"_s + name);
    // Opened without the Text flag, so the line ends and the bytes that are not UTF-8 are written
    // unchanged.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// Each file row the tree shows: "run's start | medium row | medium column | path". Each
// medium's row is expanded, as a user does to see its files, which are read then.
QStringList shownFiles(QTreeView* tree)
{
    QStringList rows;
    const QAbstractItemModel* model = tree->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex run = model->index(r, 0);
        for (int m = 0; m < model->rowCount(run); ++m) {
            const QModelIndex medium = model->index(m, 0, run);
            tree->expand(medium);
            for (int f = 0; f < model->rowCount(medium); ++f)
                rows.append(run.data().toString().section(u"  "_s, 0, 0) + u" | "_s
                            + medium.data().toString().section(u"  "_s, 0, 1) + u" | "_s
                            + model->index(f, 0, medium).data().toString() + u" | "_s
                            + model->index(f, 1, medium).data().toString());
        }
    }
    return rows;
}

// A record of a copy run of Files files over media of PerMedium files each, named
// "/big/f<n>.jpg", started at Start ("2026/05/01-08:00:00").
QByteArray largeRun(const QByteArray& start, int files, int perMedium)
{
    QByteArray text = kHead + "# run\tcopy\t" + start + "\n";
    text.reserve(files * 48);
    for (int i = 0; i < files; ++i) {
        const QByteArray medium = QByteArray::number(i / perMedium + 1);
        if (i % perMedium == 0)
            text += "# medium\t" + medium + "\tBIG" + medium + "\t\t\n";
        text += medium + "\t/big/f" + QByteArray::number(i) + ".jpg\t1\t2026/04/01-00:00:00\tyes\n";
    }
    return text + "# ended\t" + start + "\n";
}

// The start of each run the tree shows.
QStringList shownRuns(const QTreeView* tree)
{
    QStringList runs;
    for (int r = 0; r < tree->model()->rowCount(); ++r)
        runs.append(tree->model()->index(r, 0).data().toString().section(u"  "_s, 0, 0));
    return runs;
}

// Whether the window has read all it reads for what it shows now.
bool readingDone(QDialog* dialog)
{
    return dialog->findChild<QLabel*>(u"LState"_s)->text() != u"読み込み中…"_s;
}

// Types Text into Field key by key, as a keyboard (or an input method) gives it.
void type(QLineEdit* field, const QString& text)
{
    // QTest::keyClicks passes its text through Latin-1 and would lose the Japanese letters, so
    // each one is sent as the text of a key event. The loop takes one UTF-16 unit at a time, which
    // suits the strings used here; a character made of two units would be split.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

// The desktop's zone: Zone ("Asia/Tokyo"), as a user's TZ names it.
void setZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

class RecordWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The records' times are UTC; the window shows them in Japan's time unless a test says.
    void init() { setZone("Asia/Tokyo"); }
    void cleanupTestCase() { qunsetenv("TZ"); tzset(); }

    // A run's start, a medium's finish and a file's last write in the desktop's time, each
    // with its zone (summer time as it was at that moment); verified and not in one word
    // each; a run with no end recorded is "中断".
    void localTimesAndWords_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("shown"); // run row, medium row, file's time, file's check
        QTest::newRow("Japan, a day ahead")
            << QByteArray("Asia/Tokyo")
            << QStringList{u"2026/12/21 00:30:55 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 2  中断"_s,
                           u"1枚目  STICK  2026/12/21 00:35:10 JST 未照合"_s, u"2026/07/02 08:59:59 JST"_s, u"照合済み"_s,
                           u"未照合"_s};
        QTest::newRow("New York, summer and winter time")
            << QByteArray("America/New_York")
            << QStringList{u"2026/12/20 10:30:55 EST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 2  中断"_s,
                           u"1枚目  STICK  2026/12/20 10:35:10 EST 未照合"_s, u"2026/07/01 19:59:59 EDT"_s, u"照合済み"_s,
                           u"未照合"_s};
        QTest::newRow("UTC") << QByteArray("UTC")
                             << QStringList{u"2026/12/20 15:30:55 UTC  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 2  中断"_s,
                                            u"1枚目  STICK  2026/12/20 15:35:10 UTC 未照合"_s,
                                            u"2026/07/01 23:59:59 UTC"_s, u"照合済み"_s, u"未照合"_s};
    }
    void localTimesAndWords()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, shown);
        setZone(zone.constData());
        FormFixture app;
        writeRecord(app, u"2026-12-20_15-30-55_copy.txt"_s,
                    kHead + "# run\tcopy\t2026/12/20-15:30:55\n# medium\t1\tSTICK\t\t\n"
                            "1\t/a.txt\t5\t2026/07/01-23:59:59\tyes\n1\t/b.txt\t6\t2026/12/19-00:00:00\tno\n"
                            "# finished\t1\t2026/12/20-15:35:10\tno\n");
        app.start();
        QStringList rows;
        QString timeHeader;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree).size(), 2);
            const QAbstractItemModel* model = tree->model();
            const QModelIndex run = model->index(0, 0);
            const QModelIndex medium = model->index(0, 0, run);
            rows << run.data().toString() << medium.data().toString() << model->index(0, 3, medium).data().toString()
                 << model->index(0, 4, medium).data().toString() << model->index(1, 4, medium).data().toString();
            timeHeader = model->headerData(3, Qt::Horizontal).toString();
        });
        app.choose("MFRecord");
        QCOMPARE(rows, shown);
        QCOMPARE(timeHeader, u"更新日時"_s);
    }

    // A run with no end recorded whose writer still holds its record is under way
    // ("ｺﾋﾟｰ中"); once the writer is gone (killed, or its record's disk full) it is "中断".
    void aRunStillWritingIsUnderWay()
    {
        FormFixture app;
        const QString name = u"2026-12-20_15-30-55_copy.txt"_s;
        writeRecord(app, name, kHead + "# run\tcopy\t2026/12/20-15:30:55\n# medium\t1\tSTICK\t\t\n"
                                      "1\t/a.txt\t5\t2026/07/01-23:59:59\tyes\n");
        app.start();
        const auto runRow = [&] {
            QString row;
            app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
                QTRY_VERIFY(readingDone(dialog));
                row = dialog->findChild<QTreeView*>(u"TVRecord"_s)->model()->index(0, 0).data().toString();
            });
            app.choose("MFRecord");
            return row;
        };
        QFile writer(app.dataDir() + u"/brindlemar/"_s + name);
        QVERIFY(writer.open(QIODevice::Append));
        QCOMPARE(flock(writer.handle(), LOCK_EX | LOCK_NB), 0); // as the run's record holds it
        QCOMPARE(runRow(), u"2026/12/21 00:30:55 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 1  ｺﾋﾟｰ中"_s);
        writer.close();
        QCOMPARE(runRow(), u"2026/12/21 00:30:55 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 1  中断"_s);
    }

    void filterFindsTheMedium_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QString diff = u"2026/09/01 19:00:00 JST | 1枚目  AUTUMN | 1 | "_s;
        const QString copy1 = u"2026/08/01 18:00:00 JST | 1枚目  SUMMER | 1 | "_s;
        const QString copy2 = u"2026/08/01 18:00:00 JST | 2枚目  WINTER | 2 | "_s;
        QTest::newRow("nothing typed: every file, the newest run first")
            << QString()
            << QStringList{diff + u"/photos/夏休み_5.jpg"_s, diff + u"/a\tb/Tab\\name.txt"_s,
                           diff + u"/sjis/\uFFFDe.txt"_s, copy1 + u"/photos/夏休み_1.jpg"_s,
                           copy1 + u"/photos/beach.JPG"_s, copy2 + u"/photos/夏休み_4.jpg"_s,
                           copy2 + u"/docs/notes.txt"_s};
        QTest::newRow("part of a Japanese name, on media of both runs")
            << u"休み_"_s
            << QStringList{diff + u"/photos/夏休み_5.jpg"_s, copy1 + u"/photos/夏休み_1.jpg"_s,
                           copy2 + u"/photos/夏休み_4.jpg"_s};
        QTest::newRow("any letter case") << u"beach.jpg"_s << QStringList{copy1 + u"/photos/beach.JPG"_s};
        QTest::newRow("a folder of the path") << u"DOCS/"_s << QStringList{copy2 + u"/docs/notes.txt"_s};
        QTest::newRow("a name recorded with escapes") << u"tab\\na"_s << QStringList{diff + u"/a\tb/Tab\\name.txt"_s};
        QTest::newRow("no file of that name") << u"winter"_s << QStringList();
    }
    void filterFindsTheMedium()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        FormFixture app;
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        writeRecord(app, u"2026-09-01_10-00-00_diff.txt"_s, kDiffRun);
        app.start();
        QStringList seen;
        QStringList runs;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* filter = dialog->findChild<QLineEdit*>(u"EFilter"_s);
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QVERIFY(filter && tree);
            QCOMPARE(dialog->focusWidget(), filter);
            // What it searches, as its label says: the path.
            QCOMPARE(dialog->findChild<QLabel*>(u"Label1"_s)->text(), u"ﾊﾟｽで検索(&F):"_s);
            type(filter, typed);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree), shown);
            seen = shownFiles(tree);
            for (int r = 0; r < tree->model()->rowCount(); ++r)
                runs.append(tree->model()->index(r, 0).data().toString());
            // What is kept shows, down to its files.
            for (int r = 0; r < tree->model()->rowCount() && !typed.isEmpty(); ++r) {
                const QModelIndex run = tree->model()->index(r, 0);
                QVERIFY(tree->isExpanded(run));
                for (int m = 0; m < tree->model()->rowCount(run); ++m)
                    QVERIFY(tree->isExpanded(tree->model()->index(m, 0, run)));
            }
        });
        app.choose("MFRecord");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(seen, shown);
        // A run is shown while a file of it is.
        QStringList expectedRuns;
        if (!shown.isEmpty() && shown.first().startsWith(u"2026/09"_s))
            expectedRuns.append(u"2026/09/01 19:00:00 JST  差分ｺﾋﾟｰ  ﾒﾃﾞｨｱ 1 枚  ﾌｧｲﾙ 3  中止"_s);
        if (!shown.isEmpty() && shown.last().startsWith(u"2026/08"_s))
            expectedRuns.append(u"2026/08/01 18:00:00 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 2 枚  ﾌｧｲﾙ 4"_s);
        QCOMPARE(runs, expectedRuns);
    }

    // Taking the typed text back shows every file again; the next opening starts unfiltered
    // and reads the records anew.
    void filterTakenBack()
    {
        FormFixture app;
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        app.start();
        QStringList filtered, restored, reopened;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* filter = dialog->findChild<QLineEdit*>(u"EFilter"_s);
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QTest::keyClicks(filter, u"notes"_s);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree).size(), 1);
            filtered = shownFiles(tree);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(filter, Qt::Key_Backspace);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree).size(), 4);
            restored = shownFiles(tree);
            QTest::keyClicks(filter, u"beach"_s);
        });
        app.choose("MFRecord");
        writeRecord(app, u"2026-09-01_10-00-00_diff.txt"_s, kDiffRun);
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLineEdit*>(u"EFilter"_s)->text(), QString());
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree).size(), 7);
            reopened = shownFiles(tree);
        });
        app.choose("MFRecord");
        QCOMPARE(filtered, QStringList{u"2026/08/01 18:00:00 JST | 2枚目  WINTER | 2 | /docs/notes.txt"_s});
        QCOMPARE(restored.size(), 4);
        QCOMPARE(reopened.size(), 7);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    // The window opens before older records are read: the newest run shows at once, the
    // older ones arrive as they are read, in order, and the window answers meanwhile.
    void olderRunsArriveLater()
    {
        FormFixture app;
        writeRecord(app, u"2026-05-01_08-00-00_copy.txt"_s, largeRun("2026/05/01-08:00:00", 1'500'000, 500'000));
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        writeRecord(app, u"2026-09-01_10-00-00_diff.txt"_s, kDiffRun);
        app.start();
        QStringList atShow, later;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            atShow = shownRuns(tree);
            QTRY_VERIFY(!shownRuns(tree).isEmpty());
            QCOMPARE(shownRuns(tree).first(), u"2026/09/01 19:00:00 JST"_s);
            QVERIFY(!readingDone(dialog)); // the large record is still being read
            QVERIFY(!shownRuns(tree).contains(u"2026/05/01 17:00:00 JST"_s));
            QTRY_VERIFY_WITH_TIMEOUT(readingDone(dialog), 30000);
            later = shownRuns(tree);
            const QModelIndex large = tree->model()->index(2, 0);
            QCOMPARE(large.data().toString(), u"2026/05/01 17:00:00 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 3 枚  ﾌｧｲﾙ 1500000"_s);
            QCOMPARE(tree->model()->index(1, 0, large).data().toString(), u"2枚目  BIG2  未完了"_s);
        });
        app.choose("MFRecord");
        QCOMPARE(app.modals.shown(), 1);
        QVERIFY2(!atShow.contains(u"2026/05/01 17:00:00 JST"_s), qPrintable(atShow.join(u", "_s)));
        QCOMPARE(later, (QStringList{u"2026/09/01 19:00:00 JST"_s, u"2026/08/01 18:00:00 JST"_s, u"2026/05/01 17:00:00 JST"_s}));
    }

    // A large record: the filter finds one file among a million; an expanded medium shows its
    // first files and says how many more it holds, and lets go of them when collapsed; a
    // filter that finds more than is shown says so.
    void largeRecord()
    {
        FormFixture app;
        writeRecord(app, u"2026-05-01_08-00-00_copy.txt"_s, largeRun("2026/05/01-08:00:00", 1'000'000, 250'000));
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        app.start();
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* filter = dialog->findChild<QLineEdit*>(u"EFilter"_s);
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            auto* state = dialog->findChild<QLabel*>(u"LState"_s);
            const QAbstractItemModel* model = tree->model();
            QTRY_VERIFY_WITH_TIMEOUT(readingDone(dialog), 30000);

            // The third medium's files: the first 100,000, then a row that tells the rest.
            const QModelIndex third = model->index(2, 0, model->index(1, 0));
            QCOMPARE(third.data().toString(), u"3枚目  BIG3  未完了"_s);
            tree->expand(third);
            QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(third), 100'001, 30000);
            QCOMPARE(model->index(0, 1, third).data().toString(), u"/big/f500000.jpg"_s);
            QCOMPARE(model->index(99'999, 1, third).data().toString(), u"/big/f599999.jpg"_s);
            QVERIFY2(model->index(100'000, 1, third).data().toString().startsWith(u"… ほか 150,000 ﾌｧｲﾙ"_s),
                     qPrintable(model->index(100'000, 1, third).data().toString()));
            tree->collapse(third);
            QCOMPARE(model->rowCount(third), 0);

            type(filter, u"F765432.JPG"_s);
            QTRY_VERIFY_WITH_TIMEOUT(readingDone(dialog), 30000);
            QCOMPARE(shownFiles(tree), QStringList{u"2026/05/01 17:00:00 JST | 4枚目  BIG4 | 4 | /big/f765432.jpg"_s});
            QCOMPARE(state->text(), QString());

            filter->setText(u"/big/"_s);
            QTRY_VERIFY_WITH_TIMEOUT(readingDone(dialog), 30000);
            QCOMPARE(model->rowCount(), 1);
            int found = 0;
            for (int m = 0; m < model->rowCount(model->index(0, 0)); ++m)
                found += model->rowCount(model->index(m, 0, model->index(0, 0)));
            QCOMPARE(found, 100'000);
            QCOMPARE(state->text(), u"見つかったﾌｧｲﾙが多いため、最初の 100,000 ﾌｧｲﾙだけを表示しています"_s);
        });
        app.choose("MFRecord");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    // A new text stops the search under way: what the earlier text found is not shown.
    void newTextReplacesTheSearch()
    {
        FormFixture app;
        writeRecord(app, u"2026-05-01_08-00-00_copy.txt"_s, largeRun("2026/05/01-08:00:00", 600'000, 300'000));
        writeRecord(app, u"2026-04-01_08-00-00_copy.txt"_s, largeRun("2026/04/01-08:00:00", 600'000, 300'000));
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        app.start();
        QStringList shown;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* filter = dialog->findChild<QLineEdit*>(u"EFilter"_s);
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            filter->setText(u"f59999"_s); // in both large runs
            QTRY_VERIFY(!shownRuns(tree).isEmpty());
            filter->setText(u"notes"_s);
            QTRY_VERIFY_WITH_TIMEOUT(readingDone(dialog), 30000);
            shown = shownFiles(tree);
        });
        app.choose("MFRecord");
        QCOMPARE(shown, QStringList{u"2026/08/01 18:00:00 JST | 2枚目  WINTER | 2 | /docs/notes.txt"_s});
    }

    // A record whose lines end in CR LF shows as one with line feeds: verified is verified.
    void carriageReturnLineEnds()
    {
        FormFixture app;
        QByteArray text = kCopyRun;
        text.replace("\n", "\r\n");
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, text);
        app.start();
        QStringList rows;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(shownFiles(tree).size(), 4);
            const QAbstractItemModel* model = tree->model();
            const QModelIndex run = model->index(0, 0);
            rows << run.data().toString() << model->index(0, 0, run).data().toString();
            const QModelIndex first = model->index(0, 0, run);
            rows << model->index(0, 4, first).data().toString() << model->index(0, 2, first).data().toString();
        });
        app.choose("MFRecord");
        QCOMPARE(rows, (QStringList{u"2026/08/01 18:00:00 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 2 枚  ﾌｧｲﾙ 4"_s,
                                    u"1枚目  SUMMER  1.4 MB  UUID 1234-ABCD  2026/08/01 18:05:00 JST 照合済み"_s, u"照合済み"_s,
                                    u"1,000"_s}));
    }

    // A run of the record's second version shows its source folder; each medium what its
    // proof was: 照合済み only for a proven one, 未照合 (with why) for one not proven, what
    // failed for a failed one; the tooltip says why. A first version's run shows no folder.
    void sourceFolderAndProofs()
    {
        FormFixture app;
        writeRecord(app, u"2026-12-20_15-30-55_copy.txt"_s,
                    "# brindlemar media record 2\n# run\tcopy\t2026/12/20-15:30:55\t/home/u/写真\n"
                    "# medium\t1\tONE\t\t\n1\t/a.txt\t5\t2026/07/01-23:59:59\tyes\t" + QByteArray(64, 'a') + "\n"
                    "# finished\t1\t2026/12/20-15:35:10\tyes\n"
                    "# medium\t2\tTWO\t\t\n2\t/b.txt\t5\t2026/07/01-23:59:59\tyes\t\n"
                    "# finished\t2\t2026/12/20-15:36:10\tunproven\t再ﾏｳﾝﾄできません\n"
                    "# medium\t3\tTHREE\t\t\n3\t/c.txt\t5\t2026/07/01-23:59:59\tyes\t\n"
                    "# finished\t3\t2026/12/20-15:37:10\tfailed\t/c.txt が壊れています\n"
                    "# medium\t4\tFOUR\t\t\n4\t/d.txt\t5\t2026/07/01-23:59:59\tno\t\n"
                    "# finished\t4\t2026/12/20-15:38:10\tno\n"
                    "# ended\t2026/12/20-15:38:11\n");
        writeRecord(app, u"2026-08-01_09-00-00_copy.txt"_s, kCopyRun);
        app.start();
        QStringList runs, media, tips;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            auto* tree = dialog->findChild<QTreeView*>(u"TVRecord"_s);
            QTRY_VERIFY(readingDone(dialog));
            QTRY_COMPARE(tree->model()->rowCount(), 2);
            const QAbstractItemModel* model = tree->model();
            for (int r = 0; r < 2; ++r)
                runs << model->index(r, 0).data().toString();
            const QModelIndex run = model->index(0, 0);
            for (int m = 0; m < model->rowCount(run); ++m) {
                media << model->index(m, 0, run).data().toString().section(u"  "_s, 2);
                tips << model->index(m, 0, run).data(Qt::ToolTipRole).toString();
            }
        });
        app.choose("MFRecord");
        QCOMPARE(runs, (QStringList{u"2026/12/21 00:30:55 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 4 枚  ﾌｧｲﾙ 4  ｺﾋﾟｰ元 /home/u/写真"_s,
                                    u"2026/08/01 18:00:00 JST  ｺﾋﾟｰ  ﾒﾃﾞｨｱ 2 枚  ﾌｧｲﾙ 4"_s}));
        QCOMPARE(media, (QStringList{u"2026/12/21 00:35:10 JST 照合済み"_s,
                                     u"2026/12/21 00:36:10 JST 未照合 (再ﾏｳﾝﾄできません)"_s,
                                     u"2026/12/21 00:37:10 JST 照合失敗: /c.txt が壊れています"_s,
                                     u"2026/12/21 00:38:10 JST 未照合"_s}));
        QCOMPARE(tips, (QStringList{u"ﾒﾃﾞｨｱを読み直して、すべてのﾌｧｲﾙを照合しました"_s,
                                    u"照合できませんでした: 再ﾏｳﾝﾄできません"_s,
                                    u"照合に失敗しました: /c.txt が壊れています"_s, u"照合なしでｺﾋﾟｰしました"_s}));
    }

    // Without any record the window opens empty.
    void noRecordYet()
    {
        FormFixture app;
        app.start();
        int runs = -1;
        app.modals.answer(u"BClose"_s, [&](QDialog* dialog) {
            QTRY_VERIFY(readingDone(dialog));
            runs = dialog->findChild<QTreeView*>(u"TVRecord"_s)->model()->rowCount();
        });
        app.choose("MFRecord");
        QCOMPARE(runs, 0);
        QVERIFY(app.prompts.errors.isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN(RecordWindowTest)
#include "tst_recordwindow.moc"
