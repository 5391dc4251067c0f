// Start-up, the main window's state, the busy switch and the drive list.
#include "support/WindowBounds.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "winglue/MountTable.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <climits>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {
// The summary after the size calculation of a source folder holding f.txt of Bytes - 1
// bytes and, in its folder a/, g.txt of 1 byte: with both rows checked, then without a/. The
// estimate of media of the two tells the room per medium to the byte.
QStringList summariesAround(FormFixture& app, qint64 bytes)
{
    // The two files add up to exactly the given number of bytes, which must be at least 1: for
    // 1457664 they hold 1457663 and 1.
    app.writeFile(u"src/f.txt"_s, QByteArray(bytes - 1, 'x'));
    app.writeFile(u"src/a/g.txt"_s, "x");
    app.chooseSource(app.dir() + u"/src"_s);
    app.choose("MEFileSize");
    // Kept now, because unchecking rows below writes a new summary over it.
    QStringList summaries{app.status()};
    app.widget<QListWidget>("CLBFolderList")->setCurrentRow(app.rowTexts().indexOf(u"/a/"_s));
    // Acts on the current row and those below it, hence the row set just before. The sizes are
    // known already, so the summary follows without a second calculation.
    app.choose("MEClearAllSubFolder");
    summaries << app.status();
    // With a room of 1457664 per medium, a total of the same size is estimated at 2 media and one
    // of a byte less at 1.
    return summaries;
}
}

// Each test that needs the program starts it with its own settings text and reads the result back
// from the window: masks, sound, program settings, position, menus and drives. The settings must
// be given before the start, since that is when they are applied. Media and mounts come from a
// fake system where the drive list is tested and from real private mounts where files are copied,
// and the latter tests skip themselves if mounting is not possible. WindowBounds and
// ParseMountInfo are called directly, as their odd cases need no window.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsWithoutSettingsFile()
    {
        // No settings text is given, so every value below is the program's own default.
        FormFixture app;
        app.start();
        TForm1* f = app.form();
        QCOMPARE(f->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
        QCOMPARE(app.status(), QStringLiteral("File Mask : *.*"));
        QCOMPARE(f->pos(), QPoint(0, 0));
        QCOMPARE(f->size(), QSize(560, 340));
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QVERIFY(!app.action("MEFileSizeStop")->isVisible());
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->count(), 0);
        // An empty drive list has no current entry, which Qt reports as -1.
        QCOMPARE(ControlOf<QComboBox>(f, "CBCopyTo")->currentIndex(), -1);
        QVERIFY(!app.sizesKnown());
        QCOMPARE(app.masksShown(), QStringList{u"*.*"_s});
        const SoundSettings sound = app.soundShown();
        QVERIFY(sound.FPlayBeep);
        QCOMPARE(sound.FBeepText, QString());
        QCOMPARE(sound.FWaveFile, QString());
        QCOMPARE(sound.FDelaySecond, 0);
        const ProgramSettings program = app.programShown();
        QCOMPARE(program.FLogFolder, QString());
        QVERIFY(!program.folderSort);
        QVERIFY(program.verify);
        QVERIFY(!ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());
        QVERIFY(app.prompts.errors.isEmpty());
        // No room per medium is known: the summary estimates no media.
        app.writeFile(u"src/f.txt"_s, "0123456789");
        app.chooseSource(app.dir() + u"/src"_s);
        app.choose("MEFileSize");
        // The part about media is left out altogether; compare the summaries in settingsApplied(),
        // where the room is known.
        QCOMPARE(app.status(), QStringLiteral("1 ﾌｧｲﾙ 10 ﾊﾞｲﾄ"));
    }

    void settingsApplied()
    {
        FormFixture app("[Program]\r\nListMask=*.txt,\"a b\"\r\nLogFolder=/var/log/bm/\r\nFolderSort=1\r\n"
                        "DefaultDiskFreeSpace=1457664\r\n"
                        "[Sound]\r\nDiskFullWave=\" /s/alarm.wav \"\r\nDiskFullBeep=\"s440:100 \"\"q\"\"\"\r\n"
                        "PlayBeep=0\r\nDelaySecond=3\r\n"
                        "[Position]\r\nTop=40\r\nLeft=30\r\nWidth=600\r\nHeight=400\r\n");
        app.start();
        TForm1* f = app.form();
        // The status line shows the list as it is written, quotes included, while the masks
        // themselves are split and unquoted: "a b" is one mask.
        QCOMPARE(app.status(), QStringLiteral("File Mask : *.txt,\"a b\""));
        // Left is x and Top is y, so Top=40 and Left=30 give the point (30, 40).
        QCOMPARE(f->pos(), QPoint(30, 40));
        QCOMPARE(f->size(), QSize(600, 400));
        QCOMPARE(app.masksShown(), (QStringList{u"*.txt"_s, u"a b"_s}));
        const ProgramSettings program = app.programShown();
        QCOMPARE(program.FLogFolder, QStringLiteral("/var/log/bm/"));
        QVERIFY(program.folderSort);
        QVERIFY(ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());
        const SoundSettings sound = app.soundShown();
        // The blanks inside the quotes are trimmed from the path of the wave file.
        QCOMPARE(sound.FWaveFile, QStringLiteral("/s/alarm.wav"));
        // The outer quotes go and each doubled quote becomes a single one, so the value ends in
        // "q" with its quotes.
        QCOMPARE(sound.FBeepText, QStringLiteral("s440:100 \"q\""));
        QVERIFY(!sound.FPlayBeep);
        QCOMPARE(sound.FDelaySecond, 3);
        // The room per medium is DefaultDiskFreeSpace, to the byte.
        QCOMPARE(summariesAround(app, 1457664),
                 (QStringList{u"2 ﾌｧｲﾙ 1,457,664 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 2 枚"_s, u"1 ﾌｧｲﾙ 1,457,663 ﾊﾞｲﾄ / ﾒﾃﾞｨｱ 1 枚"_s}));
    }

    void oddSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("beep");
        // A key without a value is not the same as a missing key: this gives no masks, a missing
        // one gives *.*.
        QTest::newRow("empty ListMask empties the list") << QByteArray("[Program]\r\nListMask=\r\n") << QStringList{} << 0 << "";
        QTest::newRow("[SOUND] serves the service and the texts alike")
            << QByteArray("[SOUND]\r\nDelaySecond=5\r\nDiskFullBeep=\"s1:1\"\r\n") << QStringList{u"*.*"_s} << 5 << "s1:1";
        // The delay is held within 0 to 600 seconds: 100000 becomes 600, and -5 in the next row
        // becomes 0.
        QTest::newRow("delay above 600 clamped") << QByteArray("[Sound]\nDelaySecond=100000\n") << QStringList{u"*.*"_s} << 600 << "";
        QTest::newRow("negative delay clamped") << QByteArray("[Sound]\nDelaySecond=-5\n") << QStringList{u"*.*"_s} << 0 << "";
        // The reader has to get past bytes that are no text and a line of 1048576 equals signs,
        // and has to take a lone carriage return as the end of a line, to find the mask behind
        // them.
        QTest::newRow("garbage, binary, 1 MB line")
            << (QByteArray("\x01\xff\xfe garbage\r") + QByteArray(1 << 20, '=') + "\n[Program]\rListMask=*.c\r")
            << QStringList{u"*.c"_s} << 0 << "";
    }
    void oddSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, masks);
        QFETCH(int, delay);
        QFETCH(QString, beep);
        FormFixture app(settings);
        app.start();
        QCOMPARE(app.masksShown(), masks);
        const SoundSettings sound = app.soundShown();
        QCOMPARE(sound.FDelaySecond, delay);
        QCOMPARE(sound.FBeepText, beep);
        // Odd values are put right or passed over in silence; none of them is reported as an
        // error.
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void storedBoundsKeptOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::newRow("the settings dialog's largest size") << QByteArray("Top=0\r\nLeft=0\r\nWidth=32767\r\nHeight=32767\r\n");
        // The greatest 32-bit number: adding a width to such a left edge would overflow an int.
        QTest::newRow("far off to the right and down")
            << QByteArray("Top=2147483647\r\nLeft=2147483647\r\nWidth=560\r\nHeight=340\r\n");
        QTest::newRow("far off to the left and up, huge")
            << QByteArray("Top=-2147483648\r\nLeft=-2147483648\r\nWidth=2147483647\r\nHeight=2147483647\r\n");
    }
    void storedBoundsKeptOnTheScreen()
    {
        QFETCH(QByteArray, position);
        FormFixture app("[Position]\r\n" + position);
        app.start();
        // The available part of the screen leaves out panels and docks, so the window may not hide
        // behind these either.
        const QRect screen = app.form()->screen()->availableGeometry();
        // The frame counts too, not just the inside of the window, so that the title bar stays
        // within reach.
        QVERIFY2(screen.contains(app.form()->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(app.form()->x()).arg(app.form()->y())
                                .arg(app.form()->width()).arg(app.form()->height())));
        // Fitting the window must not be had by shrinking it to nothing.
        QVERIFY(app.form()->width() > 0 && app.form()->height() > 0);
    }

    // Hand-edited bounds, with no screen known or with one (the window's frame added to the
    // size): every edge of the result is a number that a rectangle holds.
    void windowBoundsAtExtremes_data()
    {
        QTest::addColumn<qint32>("left");
        QTest::addColumn<qint32>("top");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("bounds");
        // A null rectangle stands for a screen that is not known.
        const QRect none;
        // Needs 64 bits: a stored size may already be the greatest int, and the frame is added to
        // it.
        const qint64 beyond = qint64(INT_MAX) + 40; // the largest size with a frame around it
        QTest::newRow("no screen: kept") << 120 << 80 << 560LL << 340LL << none << QRect(120, 80, 560, 340);
        QTest::newRow("no screen: no negative size") << 0 << 0 << -5LL << -1LL << none << QRect(0, 0, 0, 0);
        // Left plus width may not pass INT_MAX. With the left edge already there, no room for a
        // width remains, so it becomes 0.
        QTest::newRow("no screen: far right and down")
            << INT_MAX << INT_MAX << 560LL << 340LL << none << QRect(INT_MAX, INT_MAX, 0, 0);
        // The left edge moves up by one. QRect keeps the right edge as left + width - 1, which for
        // a width of 0 at INT_MIN would fall below the smallest int; the next row is that very
        // case.
        QTest::newRow("no screen: far left and up, the largest size")
            << INT_MIN << INT_MIN << qint64(INT_MAX) << qint64(INT_MAX) << none
            << QRect(INT_MIN + 1, INT_MIN + 1, INT_MAX, INT_MAX);
        QTest::newRow("no screen: far left and up, no size")
            << INT_MIN << INT_MIN << 0LL << 0LL << none << QRect(INT_MIN + 1, INT_MIN + 1, 0, 0);
        // The size is cut to INT_MAX, while a position that is in range, -10 included, stays as it
        // is.
        QTest::newRow("no screen: the largest size and a frame")
            << 0 << -10 << beyond << beyond << none << QRect(0, -10, INT_MAX, INT_MAX);
        // With a screen known the size is cut to the screen first, and the only position left for
        // it is then the screen's corner.
        QTest::newRow("a screen: the largest size and a frame")
            << INT_MAX << INT_MIN << beyond << beyond << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        // The right edge of the screen is at 100 + 1920 = 2020, less the width of 560 gives 1460;
        // the lower one is at 50 + 1080 = 1130, less 340 gives 790.
        QTest::newRow("a screen: moved onto it")
            << INT_MAX << INT_MAX << 560LL << 340LL << QRect(100, 50, 1920, 1080) << QRect(1460, 790, 560, 340);
    }
    void windowBoundsAtExtremes()
    {
        QFETCH(qint32, left);
        QFETCH(qint32, top);
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(QRect, available);
        QFETCH(QRect, bounds);
        QCOMPARE(WindowBounds(left, top, width, height, available), bounds);
    }

    void sixFormsInOrder()
    {
        FormFixture app;
        app.start();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Brindlemar"));
        QStringList dialogs;
        // Qt lists children in the order they were added to the parent, so the comparison below
        // holds the order of creation as well as the names and titles.
        for (QObject* child : app.form()->children())
            if (auto* dialog = qobject_cast<QDialog*>(child))
                dialogs << dialog->objectName() + QLatin1Char(':') + dialog->windowTitle();
        QCOMPARE(dialogs, (QStringList{u"FAbout:Brindlemar ﾊﾞｰｼﾞｮﾝ情報"_s, u"FExt:ﾌｧｲﾙﾏｽｸ設定"_s,
                                       u"FDiskEject:ﾒﾃﾞｨｱ交換"_s, u"FSound:ｻｳﾝﾄﾞ設定"_s,
                                       u"FProgramSetting:ﾌﾟﾛｸﾞﾗﾑ設定"_s, u"FRecord:ｺﾋﾟｰ記録"_s}));
        // All of them exist from the start, but none may show until it is asked for.
        for (QObject* child : app.form()->children())
            if (auto* dialog = qobject_cast<QDialog*>(child))
                QVERIFY(!dialog->isVisible());
    }

    void menuCaptionsAndAccessKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // An ampersand marks the access key. The captions are Japanese, partly in half-width
        // characters, and are compared exactly.
        const QList<QPair<const char*, const char*>> items{
            {"MFFromFolder", "ｺﾋﾟｰ元ﾌｫﾙﾀﾞ指定(&F)..."}, {"MFRecord", "ｺﾋﾟｰ記録(&R)..."}, {"MFExit", "終了(&X)"},
            {"MEFolserListDelete", "全ﾌｫﾙﾀﾞ削除"}, {"MECheckAll", "全てﾁｪｯｸ(&A)"},
            {"MEClearAll", "全てｸﾘｱ(&C)"}, {"MECheckAllSubFolder", "選択ﾌｫﾙﾀﾞ以下をﾁｪｯｸ"},
            {"MEClearAllSubFolder", "選択ﾌｫﾙﾀﾞ以下をｸﾘｱ"}, {"MRCopy", "ｺﾋﾟｰ(&C)"},
            {"MRDiffCopy", "差分ｺﾋﾟｰ(&D)..."}, {"MEAbort", "中止(&A)"},
            {"MEFileSize", "ﾌｧｲﾙｻｲｽﾞ計算(&S)"}, {"MEFileSizeStop", "ﾌｧｲﾙｻｲｽﾞ計算"},
            {"MEEject", "ﾒﾃﾞｨｱｲｼﾞｪｸﾄ(&E)"}, {"MSProgram", "ﾌﾟﾛｸﾞﾗﾑ設定(&P)..."},
            {"MSExt", "ﾌｧｲﾙﾏｽｸ設定(&M)..."}, {"MSSound", "ｻｳﾝﾄﾞ設定(&S)..."},
            {"MHText", "ﾍﾙﾌﾟﾃｷｽﾄ(&T)"}, {"MHAbout", "ﾊﾞｰｼﾞｮﾝ情報(&A)"}};
        // The names are plain ASCII, but the captions are UTF-8 and would be garbled if read as
        // Latin-1.
        for (const auto& [name, caption] : items)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption);
    }
    void menuCaptionsAndAccessKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        FormFixture app;
        app.start();
        QAction* item = app.action(name.toLatin1().constData());
        QVERIFY(item);
        // The text still contains the ampersand, so a changed access key fails here too.
        QCOMPARE(item->text(), caption);
    }

    // The window bears the program's own icon, in the sizes a desktop shows, and names the
    // desktop entry that an install puts in place.
    void windowIcon()
    {
        FormFixture app;
        app.start();
        const QIcon icon = app.form()->windowIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 32, 48, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        // The middle of the picture must be opaque: an empty image could have all the right sizes
        // and pass the loop above.
        QCOMPARE(icon.pixmap(48).toImage().pixelColor(24, 24).alpha(), 255);
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.brindlemar.Brindlemar"));
    }

    void unreadableSettingsReportedOnce()
    {
        FormFixture app;
        QDir().mkpath(app.settingsFile()); // a folder where the file should be
        app.start();
        // The settings serve several parts of the program, yet the user is to see one message for
        // the one file, and the defaults apply.
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY(app.prompts.errors.first().contains(app.settingsFile()));
        QCOMPARE(app.masksShown(), QStringList{u"*.*"_s});
        QCOMPARE(app.form()->size(), QSize(560, 340));
    }

    // While a copy run or a size calculation goes on (seen as the run copies its file, or
    // as the calculation shows its status), only the Run menu opens and the window does not
    // close; once it has ended, all is back.
    void busySwitch_data()
    {
        QTest::addColumn<bool>("size");
        QTest::newRow("copy") << false;
        QTest::newRow("size") << true;
    }
    void busySwitch()
    {
        QFETCH(bool, size);
        FormFixture app;
        if (!app.startWithOneFile())
            QSKIP("cannot mount media here");
        TForm1* f = app.form();
        // A failed QVERIFY inside the lambda would return from the lambda alone. The names are
        // gathered instead and compared once the run is over, which also shows all of them
        // together.
        QStringList during; // what was found wrong while busy
        bool seen = false;
        auto look = [&] {
            // May be called more than once during a run. The flag is set before the checks, so one
            // look is taken even if a call comes in while they run.
            if (seen)
                return;
            seen = true;
            auto expect = [&](bool holds, const char* what) {
                if (!holds)
                    during << QLatin1String(what);
            };
            for (const char* m : {"MFile", "MEdit", "MSetting", "MHelp"})
                expect(!app.menu(m)->menuAction()->isEnabled(), m);
            // The Run menu has to stay open, as it holds the items that end the work.
            expect(app.menu("MExecute")->menuAction()->isEnabled(), "MExecute");
            // A size calculation swaps its menu item for one that stops it, and leaves the drive
            // and folder lists usable. A copy run greys the item out, enables the abort item and
            // locks both lists.
            if (size) {
                expect(!app.action("MEFileSize")->isVisible(), "MEFileSize visible");
                expect(app.action("MEFileSizeStop")->isVisible(), "MEFileSizeStop hidden");
                expect(!app.action("MEAbort")->isEnabled(), "MEAbort enabled");
                expect(!app.action("MRCopy")->isEnabled(), "MRCopy enabled");
                expect(!app.action("MEEject")->isEnabled(), "MEEject enabled");
                expect(ControlOf<QComboBox>(f, "CBCopyTo")->isEnabled(), "CBCopyTo disabled");
                expect(ControlOf<QListWidget>(f, "CLBFolderList")->isEnabled(), "CLBFolderList disabled");
            } else {
                expect(!app.action("MEFileSize")->isEnabled(), "MEFileSize enabled");
                expect(!app.action("MEFileSizeStop")->isVisible(), "MEFileSizeStop visible");
                expect(app.action("MEAbort")->isEnabled(), "MEAbort disabled");
                expect(!ControlOf<QComboBox>(f, "CBCopyTo")->isEnabled(), "CBCopyTo enabled");
                expect(!ControlOf<QListWidget>(f, "CLBFolderList")->isEnabled(), "CLBFolderList enabled");
            }
            // QWidget::close() returns false when the window refuses; the window must also still
            // be visible afterwards.
            expect(!f->close(), "closed");
            expect(f->isVisible(), "hidden");
        };
        app.whileBusy(size, look);
        // Without this an empty list of faults could just mean that no look was ever taken.
        QVERIFY(seen);
        QCOMPARE(during, QStringList());
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(app.action("MEFileSize")->isVisible());
        QVERIFY(!app.action("MEFileSizeStop")->isVisible());
        QCOMPARE(app.action("MEAbort")->isEnabled(), false);
        // The same call that was refused during the run is accepted now, so the busy state has
        // really ended.
        QVERIFY(f->close());
    }

    void exitAndAbort()
    {
        FormFixture app;
        app.start();
        // The item is disabled while no run is under way, so it is enabled by hand to get at what
        // it does then.
        app.action("MEAbort")->setEnabled(true);
        app.choose("MEAbort"); // no run under way: nothing to end
        app.choose("MFExit");
        QVERIFY(!app.form()->isVisible());
    }

    // The row the last copy run reached: none before a run, the one after the row an abort
    // ended in, past the end after a whole run.
    void resizeKeepsRowAThirdDown_data()
    {
        QTest::addColumn<int>("abortIn"); // the row whose copy is aborted; -1: no abort, -2: no run
        QTest::addColumn<int>("index");
        QTest::newRow("start") << -2 << 0;
        QTest::newRow("small index") << 2 << 3;
        QTest::newRow("middle") << 99 << 100;
        // The rows are numbered 0 to 300, so 301 is one past the last and the list scrolls to its
        // end.
        QTest::newRow("past the end") << -1 << 301;
    }
    void resizeKeepsRowAThirdDown()
    {
        QFETCH(int, abortIn);
        QFETCH(int, index);
        // Asked before the fixture is built and 300 files are written, which would be wasted on a
        // machine that cannot mount.
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        CopyFixture run(4096, false);
        FormFixture& app = run.app;
        for (int i = 0; i < 300; ++i) // rows "/", "/d000/" ... "/d299/"
            app.writeFile(u"src/d%1/f.txt"_s.arg(i, 3, 10, QLatin1Char('0')), "f");
        run.start();
        TForm1* f = app.form();
        QCOMPARE(app.rowTexts().size(), 301);
        // Row 0 is the source folder itself, so row 99 is "/d098/", and the abort comes as its
        // file is about to be copied. For -1 the number in the name is negative and matches no
        // folder, so the run goes through.
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) { // row r is "/d(r - 1)/"
            if (src.endsWith(u"/d%1/f.txt"_s.arg(abortIn - 1, 3, 10, QLatin1Char('0')).toUtf8()))
                app.choose("MEAbort");
        };
        if (abortIn != -2)
            run.copy(false);
        f->resize(560, 420);
        // The new size reaches the list and its scroll bar through events; read before these are
        // handled, both would still have the old values.
        QCoreApplication::processEvents();
        // The number of whole rows that fit, from the height of the first, as all rows hold one
        // line of text.
        const int visible = ControlOf<QListWidget>(f, "CLBFolderList")->height() / ControlOf<QListWidget>(f, "CLBFolderList")->sizeHintForRow(0);
        // With 3 rows or fewer a third would be at most one row, too little for the check to say
        // much.
        QVERIFY(visible > 3);
        const QScrollBar* bar = ControlOf<QListWidget>(f, "CLBFolderList")->verticalScrollBar();
        // The scroll bar counts rows. With 12 visible, index 100 puts row 96 at the top, index 3
        // would give -1 and is held at 0, and 301 is held at the greatest value.
        QCOMPARE(bar->value(), std::min(std::max(index - visible / 3, 0), bar->maximum()));
    }

    void driveListFromFixtures()
    {
        FormFixture app;
        FakeSystem& sys = app.system;
        // Each device gets a number of its own that its mounts carry too; this is how an entry of
        // the mount table can be matched to a device.
        sys.addUsbStick("sdb1", "usb1/1-2", "/media/ann/STICK", makedev(8, 17));
        // An SD card in a reader on the MMC bus, no removable flag of its own.
        sys.addMmcCard("mmcblk0p1", "platform/mmc_host/mmc0", "0001", "SD");
        sys.addMount("/media/ann/SD CARD", "/dev/mmcblk0p1", "vfat", makedev(179, 1));
        // Built-in eMMC on the same bus: not removable, wherever it is mounted.
        sys.addMmcCard("mmcblk1p1", "platform/mmc_host/mmc1", "0001", "MMC");
        sys.addMount("/media/ann/EMMC", "/dev/mmcblk1p1", "ext4", makedev(179, 9));
        sys.addMmcCard("mmcblk1p2", "platform/mmc_host/mmc1", "0001", "MMC");
        sys.addMount("/home", "/dev/mmcblk1p2", "ext4", makedev(179, 10));
        // A system running from a USB disk: its root is not a destination.
        sys.addUsbStick("sdc2", "usb2/2-1", "/", makedev(8, 34));
        // On the same USB disk as the root above, yet offered: the decision is made for each
        // mount, not for the whole disk.
        sys.addUsbStick("sdc3", "usb2/2-1", "/media/ann/DATA", makedev(8, 35));
        sys.addBlockDevice("nvme0n1p2", "pci0000:00/0000:00:1d.0/nvme/nvme0", true, "0");
        sys.addMount("/", "/dev/nvme0n1p2", "ext4", makedev(259, 2));
        // A network share has no block device behind it and is not offered.
        sys.addMount("/mnt/share", "//server/share", "cifs", makedev(0, 50));
        sys.addBlockDevice("sr0", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", false, "1");
        sys.addMount("/media/ann/CDROM", "/dev/sr0", "iso9660", makedev(11, 0));
        // The same device as STICK, but mounted from its folder /sub. Offering it would list one
        // medium twice.
        sys.addMount("/media/ann/bind", "/dev/sdb1", "vfat", makedev(8, 17), "/sub");
        // sr0 reports removable media, but it sits on the ATA bus: a CD-ROM is not offered.
        app.start();
        // The paths come out sorted, not in the order they were added, in which STICK was first.
        QCOMPARE(app.driveTexts(), (QStringList{u"/media/ann/DATA"_s, u"/media/ann/SD CARD"_s, u"/media/ann/STICK"_s}));
        // No drive is chosen in advance, even when some are found; the user has to pick the
        // destination.
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentIndex(), -1);
    }

    void mountInfoOddEntries()
    {
        // The text has the form of Linux's mountinfo, where blanks and backslashes in a path are
        // written as octal codes: \040 is a blank and \134 a backslash.
        const QList<MountEntry> entries = ParseMountInfo(
            "36 35 98:0 / /media/a\\040b\\134c rw - vfat /dev/sdb1 rw\n"
            "garbage line\n"
            "\n"
            "37 35 x:y / /bad rw - vfat /dev/sdc1 rw\n"
            "38 35 8:33 / /media/opt rw shared:1 master:2 - vfat /dev/sdc1 rw\n");
        // Of the five lines, the one of plain words, the empty one and the one whose device number
        // is not numeric are dropped, without losing the good line after them.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].mountPoint, QByteArray("/media/a b\\c"));
        QCOMPARE(entries[0].device, makedev(98, 0));
        // This line has two optional fields ahead of the dash and the first has none, so the
        // source must be sought after the dash and not at a fixed place.
        QCOMPARE(entries[1].source, QByteArray("/dev/sdc1"));
    }
};

BRINDLEMAR_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
