// The copy run through the window: the rows it hands the run and how it shows them, the
// history file it asks for and creates, the exchange dialog, the caption, the status line,
// the bar, the report box, the menus and the sound. (What the run does on the media is the
// engine's test, tst_copyengine.)
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

class CopyRunTest : public QObject {
    Q_OBJECT
    using Run = CopyFixture;

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // The program settings' check box, checked by default, decides whether the medium gets
    // the run's catalogue.
    void catalogueFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("uncheck");
        QTest::newRow("as it starts") << false;
        QTest::newRow("unchecked") << true;
    }
    void catalogueFollowsTheSetting()
    {
        QFETCH(bool, uncheck);
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        run.start();
        QString text;
        bool checked = false;
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            auto* box = d->findChild<QCheckBox*>(u"CBCatalogue"_s);
            QVERIFY(box);
            text = box->text();
            checked = box->isChecked();
            if (uncheck)
                box->click();
        });
        app.choose("MSProgram");
        QCOMPARE(text, u"ﾒﾃﾞｨｱに目録を書く(&M)"_s);
        QVERIFY(checked);
        run.copy();
        QCOMPARE(run.medium->files(), QStringList{u"a.txt"_s});
        QCOMPARE(run.medium->catalogues().size(), uncheck ? 0 : 1);
    }

    void rowsLandInTheirFolders()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/top.txt"), "top");
        app.writeFile(QStringLiteral("src/a/x.txt"), "x");
        app.writeFile(QStringLiteral("src/a/b/y.txt"), "y");
        QDir().mkpath(app.dir() + QStringLiteral("/src/empty"));
        run.start();
        QCOMPARE(app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s, u"/empty/"_s}));
        // The row being copied is grayed, rows before it grayed until their batch is durable,
        // then unchecked, rows ahead still checked: the list shows it a moment later, as it
        // repaints a few dozen times a second.
        bool shown = false;
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("/a/b/y.txt")) {
                QTRY_COMPARE(app.rowStates().mid(2), (QList<Qt::CheckState>{Qt::PartiallyChecked, Qt::Checked}));
                QVERIFY(!app.rowStates().mid(0, 2).contains(Qt::Checked));
                shown = true;
            }
        };
        run.copy();
        QVERIFY(shown);
        // Every row of the list was checked: the run took them all.
        QCOMPARE(run.medium->files(), (QStringList{u"a/b/y.txt"_s, u"a/x.txt"_s, u"top.txt"_s}));
        QVERIFY(QFileInfo(QFile::decodeName(run.medium->path()) + QStringLiteral("/empty")).isDir());
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(4, Qt::Unchecked));
        QCOMPARE(app.status(), u"ｺﾋﾟｰ終了: 3 ﾌｧｲﾙ 5 ﾊﾞｲﾄ  ﾒﾃﾞｨｱ 1 枚  ｽｷｯﾌﾟ 0 ﾌｧｲﾙ  照合済み 3 ﾌｧｲﾙ"_s);
        QCOMPARE(app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QCOMPARE(ReadHistoryLines(run.log).size(), 3); // the file the dialog chose
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")), QStringList{u"beep 440 10"_s});
        QCOMPARE(app.prompts.dialogs.size(), 2); // the source folder, then the history file
        QCOMPARE(app.prompts.dialogs.last().title, QStringLiteral("履歴ﾌｧｲﾙ指定"));
        QCOMPARE(app.prompts.dialogs.last().directory, app.dir() + QStringLiteral("/logs"));
        QCOMPARE(app.modals.shown(), 0);
    }

    // Each exchange through the dialog, after its sound; from the first OK on the caption
    // tells when the next one is due, and it is restored at the end.
    void exchangesThroughTheDialog()
    {
        Run run(256);
        FormFixture& app = run.app;
        for (int i = 0; i < 3; ++i)
            app.writeFile(QStringLiteral("src/f%1.bin").arg(i), Content(200 * 1024, i));
        run.start();
        QStringList captions;
        QList<int> beepsAtDialog;
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) {
            captions << app.form()->windowTitle();
            beepsAtDialog << int(app.port.callsOf(QStringLiteral("beep")).size());
            run.medium->clear();
        });
        run.copy();
        QCOMPARE(app.modals.labels(), (QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s, u"3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(RecordedMedia(app.dataDir() + QStringLiteral("/brindlemar")), 3); // the record of the run names three media
        QCOMPARE(captions.size(), 2);
        QCOMPARE(captions.first(), QStringLiteral("Brindlemar to Removable Media"));
        QVERIFY2(QRegularExpression(QStringLiteral("^次のﾒﾃﾞｨｱ交換予定は \\d\\d:\\d\\d です$")).match(captions.last()).hasMatch(),
                 qPrintable(captions.last()));
        QCOMPARE(app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
        // The notification sounded before each dialog and at the end.
        QCOMPARE(beepsAtDialog, (QList<int>{1, 2}));
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")).size(), 3);
        QCOMPARE(run.medium->files().size(), 1); // the last medium holds the last file
    }

    void abortFromTheMenuDuringTheSecondRow()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a/1.txt"), "1");
        app.writeFile(QStringLiteral("src/b/2.txt"), "2");
        app.writeFile(QStringLiteral("src/b/3.txt"), "3");
        app.writeFile(QStringLiteral("src/c/4.txt"), "4");
        run.start();
        app.widget<QListWidget>("CLBFolderList")->item(0)->setCheckState(Qt::Unchecked); // "/" itself
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.contains("/b/"))
                app.choose("MEAbort"); // taken between files
        };
        run.copy();
        QCOMPARE(app.rowStates(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}));
        QVERIFY(!QFile::exists(run.log));
        QCOMPARE(app.prompts.dialogs.last().title, QStringLiteral("履歴ﾌｧｲﾙ指定")); // it was asked for
        QVERIFY(app.port.callsOf(QStringLiteral("beep")).isEmpty());
        QVERIFY(!app.action("MEAbort")->isEnabled()); // the run has ended
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        // The grayed row is skipped by the next run until the user checks it.
        app.port.beforeCopy = {};
        run.medium->clear();
        run.copy();
        QCOMPARE(run.medium->files(), QStringList{u"c/4.txt"_s});
        QCOMPARE(app.rowStates()[2], Qt::PartiallyChecked);
    }

    // A stick whose flush fails, and the user aborts at the exchange: no medium holds the
    // files, so their rows stay checked, the notice says the run was aborted, and the next
    // run onto a good stick takes every file.
    void abortAfterAFailedFlushKeepsTheRowsChecked()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QTemporaryDir place; // outlives the fixture, which unmounts the medium
        auto made = TestMedium::Failing(place.path() + u"/failing"_s, 16384, 512);
        QVERIFY(made);
        Run run(std::move(made));
        FormFixture& app = run.app;
        // Below the size written past the page cache: the medium fails only when flushed.
        app.writeFile(QStringLiteral("src/big.bin"), Content(900 << 10, 4));
        app.writeFile(QStringLiteral("src/d/small.txt"), "small");
        run.start();
        app.modals.answer(QStringLiteral("BAbort"));
        run.copy();
        QCOMPARE(app.modals.labels(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(app.rowStates(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
        const QStringList notices = app.port.callsOf(QStringLiteral("notify"));
        QCOMPARE(notices.size(), 2); // the exchange's, then the abort's
        QCOMPARE(notices.last().section(u'\n', 0, 0), u"notify ｺﾋﾟｰを中止しました"_s);
        QVERIFY2(app.status().startsWith(u"ｺﾋﾟｰ中断: 0 ﾌｧｲﾙ"_s), qPrintable(app.status()));

        TestMedium good(app.dir() + QStringLiteral("/media/good"), 8192);
        app.system.remount(app.sourceOf(*run.medium), good.path(), good.device());
        run.copy();
        QCOMPARE(good.files(), (QStringList{u"big.bin"_s, u"d/small.txt"_s}));
        QCOMPARE(good.read(u"big.bin"_s), Content(900 << 10, 4));
        QCOMPARE(app.rowStates(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked}));
        QCOMPARE(app.port.callsOf(QStringLiteral("notify")).last().section(u'\n', 0, 0), u"notify ｺﾋﾟｰが終わりました"_s);
    }

    // The history file dialog offers a name of the run's date and time in the history folder;
    // the name the user gives instead is the one written.
    void historyDialogOffersTheRunsTime()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        app.port.now = QDateTime(QDate(2027, 1, 4), QTime(9, 30, 5));
        run.start();
        run.copy();
        const FileDialogRequest asked = app.prompts.dialogs.last();
        QCOMPARE(asked.title, QStringLiteral("履歴ﾌｧｲﾙ指定"));
        QCOMPARE(asked.directory, app.dir() + QStringLiteral("/logs"));
        QCOMPARE(asked.fileName, QStringLiteral("20270104-093005.log"));
        QCOMPARE(ReadHistoryLines(run.log).size(), 1);
        QCOMPARE(QDir(app.dir() + QStringLiteral("/logs")).entryList(QDir::Files), QStringList{u"run.log"_s});
    }

    // Without a history folder no history file is asked for, and the run records nothing.
    void noHistoryDialogWithoutAHistoryFolder()
    {
        Run run(4096, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        run.start();
        run.copy(false);
        QCOMPARE(run.medium->files(), QStringList{u"a.txt"_s});
        QCOMPARE(app.prompts.dialogs.size(), 1); // the source folder's only
        QCOMPARE(app.prompts.unexpected, 0);
        QVERIFY(QDir(app.dir() + QStringLiteral("/logs")).isEmpty());
    }

    // The report is a message box once the run has ended: a file no empty medium takes.
    void reportShownOnceTheRunEnds()
    {
        Run run(256);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/small.txt"), "s");
        app.writeFile(QStringLiteral("src/z/big.bin"), Content(400 * 1024, 1));
        app.writeFile(QStringLiteral("src/zz/after.txt"), "after");
        run.start();
        QStringList rowsAtReport;
        app.prompts.onMessage = [&](const QString&) {
            for (Qt::CheckState state : app.rowStates())
                rowsAtReport << QString::number(state);
        };
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) { run.medium->clear(); });
        run.copy();
        QCOMPARE(app.modals.labels(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(app.prompts.messages,
                 QStringList{u"次のﾌｧｲﾙはﾒﾃﾞｨｱに入りきらないのでｺﾋﾟｰしていません:\n"_s + app.dir() + u"/src/z/big.bin"_s});
        // The row of the file given up stays checked: no medium holds it.
        const QList<Qt::CheckState> states{Qt::Unchecked, Qt::Checked, Qt::Unchecked};
        QCOMPARE(rowsAtReport, (QStringList{QString::number(Qt::Unchecked), QString::number(Qt::Checked),
                                            QString::number(Qt::Unchecked)}));
        QCOMPARE(app.rowStates(), states);
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")).size(), 2); // the exchange, the end
        QCOMPARE(app.status(), u"ｺﾋﾟｰ終了: 2 ﾌｧｲﾙ 6 ﾊﾞｲﾄ  ﾒﾃﾞｨｱ 2 枚  ｽｷｯﾌﾟ 1 ﾌｧｲﾙ  照合済み 2 ﾌｧｲﾙ"_s);
    }

    // The next medium came up at another mount point: the drop-down shows the drive there.
    void chosenDriveFollowsTheNextMedium()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        QFile there(QFile::decodeName(run.medium->path()) + QStringLiteral("/a.txt"));
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
        run.start();
        TestMedium other(app.dir() + QStringLiteral("/media/other"), 4096);
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            app.system.remount(app.sourceOf(*run.medium), other.path(), other.device());
        });
        run.copy();
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(other.files(), QStringList{u"a.txt"_s});
        QCOMPARE(app.chosenMountPoint(), other.path());
        QCOMPARE(app.widget<QComboBox>("CBCopyTo")->currentText(), QFile::decodeName(other.path()) + u" (4.0 MB)"_s);
    }

    void mediumChangedBeforeTheRun()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a/1.txt"), "1");
        run.start();
        // Another stick in the same slot, mounted under its own label.
        TestMedium other(app.dir() + QStringLiteral("/media/OTHER"), 4096);
        QVERIFY(run.medium->unmount());
        app.system.remount(app.sourceOf(*run.medium), other.path(), other.device());
        run.copy();
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(other.files(), QStringList{u"a/1.txt"_s});
        QCOMPARE(app.chosenMountPoint(), other.path());
    }

    // The bar shows the run's progress as it stands when the exchange dialog comes up: the
    // share of the run's bytes on the media so far, their count, and the media.
    void barAtEachExchange()
    {
        Run run(1440);
        FormFixture& app = run.app;
        qint64 total = 0;
        int seed = 0;
        for (const char* folder : {"", "a/", "b/"})
            for (int size : {400000, 300000, 500000}) {
                app.writeFile(QStringLiteral("src/") + QLatin1String(folder) + QStringLiteral("f%1.bin").arg(seed),
                              Content(size, seed));
                ++seed;
                total += size;
            }
        run.start();
        QList<int> values;
        QStringList texts, tips;
        bool shownAtDialog = true;
        qint64 onMedia = 0; // on the media of the run so far
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) {
            for (const QString& f : run.medium->files())
                onMedia += run.medium->read(f).size();
            const QProgressBar* bar = app.widget<QProgressBar>("CopyProgress");
            shownAtDialog = shownAtDialog && bar->isVisible();
            values << bar->value() << int(onMedia * 10000 / total);
            texts << bar->text();
            tips << bar->toolTip();
            run.medium->clear();
        });
        run.copy();
        QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
        QVERIFY(shownAtDialog);
        for (qsizetype i = 0; i < values.size(); i += 2)
            QCOMPARE(values[i], values[i + 1]);
        QVERIFY(values[1] > 0 && values.last() < 10000);
        QVERIFY2(texts.first().endsWith(QStringLiteral(" / 3.4 MB")), qPrintable(texts.first()));
        QCOMPARE(tips.first(), QStringLiteral("2枚目のﾒﾃﾞｨｱ (全 3 枚の見込み)"));
        QVERIFY(!app.widget<QProgressBar>("CopyProgress")->isVisible());
    }

    // The exchange dialog shows the medium asked for and why.
    void exchangeDialogSaysWhy()
    {
        Run run(256, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.bin"), Content(100 * 1024, 1));
        app.writeFile(QStringLiteral("src/b/b.bin"), Content(200 * 1024, 2));
        run.start();
        QString shown, first;
        app.modals.answer(QStringLiteral("BAbort"), [&](QDialog* dialog) {
            first = dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            shown = dialog->findChild<QLabel*>(QStringLiteral("LCause"))->text();
        });
        run.copy(false);
        QCOMPARE(first, QStringLiteral("2枚目のﾒﾃﾞｨｱを挿入してください"));
        QCOMPARE(shown, QStringLiteral("ﾒﾃﾞｨｱがいっぱいです: b.bin (200 KB) が入りません"));
        QCOMPARE(app.modals.unexpected(), 0);
    }

    void escapeDoesNotAnswerTheExchangeDialog()
    {
        Run run(256, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        QFile there(QFile::decodeName(run.medium->path()) + QStringLiteral("/a.txt"));
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
        run.start();
        bool stillShown = false;
        app.modals.answer(QStringLiteral("BAbort"), [&](QDialog* dialog) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            stillShown = dialog->isVisible();
        });
        run.copy(false);
        QVERIFY(stillShown);
        QCOMPARE(app.modals.shown(), 1);
    }

    void statusLineFollowsTheRun()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/d/one.txt"), "1");
        app.writeFile(QStringLiteral("src/d/two.txt"), "2");
        run.start();
        app.widget<QListWidget>("CLBFolderList")->item(0)->setCheckState(Qt::Unchecked);
        // The line is repainted a few dozen times a second: it shows the texts of the run,
        // not each one (the engine's tests follow every text).
        const QRegularExpression text(u"^(/d/ ﾌｧｲﾙ検索中|\\(\\d/2\\) (one|two)\\.txt ｺﾋﾟｰ中)$"_s);
        QStringList seen;
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            QTRY_VERIFY2(text.match(app.status()).hasMatch(), qPrintable(app.status()));
            seen << app.status();
        };
        app.port.chunkPauseMs = 0;
        run.copy();
        QCOMPARE(seen.size(), 2);
        // The run's summary stays until the next command.
        const QString summary = u"ｺﾋﾟｰ終了: 2 ﾌｧｲﾙ 2 ﾊﾞｲﾄ  ﾒﾃﾞｨｱ 1 枚  ｽｷｯﾌﾟ 0 ﾌｧｲﾙ  照合済み 2 ﾌｧｲﾙ"_s;
        QCOMPARE(app.status(), summary);
        app.mountsChanged();
        app.awaitIdle();
        QTest::qWait(100); // the status line's repaints would have come
        QCOMPARE(app.status(), summary);
    }

    void historyFileRemovedDuringTheRun()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a/1.txt"), "1");
        app.writeFile(QStringLiteral("src/b/2.txt"), "2");
        app.writeFile(QStringLiteral("src/c/3.txt"), "3");
        run.start();
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("2.txt"))
                QFile::remove(run.log);
        };
        bool busyAtMessage = false;
        app.prompts.onMessage = [&](const QString& text) {
            if (text == run.log + u" が使えません"_s)
                busyAtMessage = app.form()->IsBusy(TForm1::BusyKind::Copy);
        };
        run.copy();
        // A message of the run is a box while the run waits for it; the report comes after.
        QCOMPARE(app.prompts.messages.size(), 2);
        QCOMPARE(app.prompts.messages[0], run.log + u" が使えません"_s);
        QVERIFY(busyAtMessage);
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(4, Qt::Unchecked));
    }

    void noCheckedRow()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        run.start();
        app.widget<QListWidget>("CLBFolderList")->item(0)->setCheckState(Qt::Unchecked);
        run.copy();
        QVERIFY(QFile::exists(run.log));
        QCOMPARE(QFileInfo(run.log).size(), 0);
        QVERIFY(run.medium->files().isEmpty());
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")), QStringList{u"beep 440 10"_s});
    }

    void historyDialogCancelled()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        run.start();
        app.prompts.cancel();
        run.copy(false);
        QCOMPARE(run.medium->files(), QStringList{u"a.txt"_s});
        QVERIFY(QDir(app.dir() + QStringLiteral("/logs")).isEmpty());
    }

    // A record folder on a read-only file system: the run copies, and its end tells the user
    // that it left no record, with the kernel's word for why.
    void recordFolderCannotBeWritten()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        TestMedium records(app.dataDir() + u"/brindlemar"_s, 64);
        QVERIFY(records.mounted());
        QVERIFY(records.setReadOnly(true));
        run.start();
        run.copy();
        QCOMPARE(run.medium->files(), QStringList{u"a.txt"_s});
        QVERIFY(app.prompts.errors.isEmpty());
        const QString told = app.prompts.messages.join(u'\n');
        QVERIFY2(told.contains(u"ｺﾋﾟｰ記録 "_s + QFile::decodeName(records.path()) + u"/"_s), qPrintable(told));
        QVERIFY2(told.contains(QString::fromLocal8Bit(strerror(EROFS))), qPrintable(told));
    }

    void historyFileCannotBeCreated()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "a");
        run.start();
        app.prompts.answer(app.dir() + QStringLiteral("/no/such/folder/run.log"));
        app.choose("MRCopy");
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY(app.prompts.errors.first().contains(QStringLiteral("/no/such/folder/run.log")));
        QVERIFY(run.medium->files().isEmpty());
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>{Qt::Checked});
    }

    void windowLivesWhileALargeFileCopies()
    {
        Run run(64 * 1024, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/big.bin"), Content(16 << 20, 3));
        run.start();
        app.port.chunkPauseMs = 20; // a slow medium: 16 chunks take over 300 ms
        QList<int> values;
        QObject::connect(app.widget<QProgressBar>("CopyProgress"), &QProgressBar::valueChanged, [&](int v) { values << v; });
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { timer.start(0); ticks = 0; };
        run.copy(false);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks))); // the message loop ran meanwhile
        QVERIFY(values.size() >= 3);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY(!app.widget<QProgressBar>("CopyProgress")->isVisible());
    }
};

BRINDLEMAR_TEST_MAIN(CopyRunTest)
#include "tst_copyrun.moc"

