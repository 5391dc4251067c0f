// The copy run on real size-limited media: rows, spanning, the exchange dialog, the history
// file, and the faults a run must survive.
#include "support/FileDir.h"
#include "support/History.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QLabel>

#include "winglue/LongPath.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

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
        QList<Qt::CheckState> seen;
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            seen = app.rowStates();
        };
        run.copy();
        QCOMPARE(run.medium->files(), (QStringList{u"a/b/y.txt"_s, u"a/x.txt"_s, u"top.txt"_s}));
        QVERIFY(QFileInfo(QFile::decodeName(run.medium->path()) + QStringLiteral("/empty")).isDir());
        QCOMPARE(run.medium->read(QStringLiteral("a/b/y.txt")), QByteArray("y"));
        // The row being copied is grayed, rows done unchecked, rows ahead still checked.
        QCOMPARE(seen, (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}));
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(4, Qt::Unchecked));
        QCOMPARE(app.state().FFolderIndex, 4);
        QCOMPARE(app.state().FMediaNo, 1);
        QCOMPARE(app.status(), QString());
        QCOMPARE(app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
        QVERIFY(!app.state().FRunning);
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QCOMPARE(ReadHistoryLines(run.log),
                 (QByteArrayList{HistoryLineOf(app.path(u"src/top.txt"_s)), HistoryLineOf(app.path(u"src/a/x.txt"_s)),
                                 HistoryLineOf(app.path(u"src/a/b/y.txt"_s))}));
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")), QStringList{u"beep 440 10"_s});
        QCOMPARE(app.prompts.dialogs.size(), 2); // the source folder, then the history file
        QCOMPARE(app.prompts.dialogs.last().title, QStringLiteral("履歴ﾌｧｲﾙ指定"));
        QCOMPARE(app.prompts.dialogs.last().directory, app.dir() + QStringLiteral("/logs"));
        QCOMPARE(app.modals.shown(), 0);
    }

    void treeLargerThanThreeMedia()
    {
        Run run(1440);
        FormFixture& app = run.app;
        QStringList sources;
        int seed = 0;
        for (const char* folder : {"", "a/", "a/b/", "c/"})
            for (int size : {310000, 270000, 390000, 120000, 5000}) {
                const QString relative = QStringLiteral("src/") + QLatin1String(folder)
                    + QStringLiteral("f%1.bin").arg(seed);
                app.writeFile(relative, Content(size, seed++));
                sources << app.dir() + QLatin1Char('/') + relative;
            }
        run.start();
        Shelf shelf;
        QStringList captions;
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) {
            captions << app.form()->windowTitle();
            TakeMedium(*run.medium, shelf);
        });
        QByteArrayList attempts;
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (attempts.isEmpty() || attempts.last() != src)
                attempts.append(src);
        };
        run.copy();
        TakeMedium(*run.medium, shelf);

        QVERIFY2(shelf.size() >= 4, qPrintable(QString::number(shelf.size())));
        QCOMPARE(app.state().FMediaNo, shelf.size());
        QStringList labels;
        for (int n = 2; n <= shelf.size(); ++n)
            labels << QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください").arg(n);
        QCOMPARE(app.modals.labels(), labels);
        QCOMPARE(app.modals.unexpected(), 0);
        // Every file byte for byte on exactly one medium; nothing else anywhere.
        int found = 0;
        for (const QString& source : sources) {
            const QString relative = source.mid(app.dir().size() + 5);
            QFile f(source);
            f.open(QIODevice::ReadOnly);
            const QByteArray data = f.readAll();
            int copies = 0;
            for (const auto& medium : std::as_const(shelf))
                if (medium.contains(relative)) {
                    ++copies;
                    QCOMPARE(medium.value(relative), data);
                }
            QCOMPARE(copies, 1);
            ++found;
        }
        int onMedia = 0;
        for (const auto& medium : std::as_const(shelf))
            onMedia += medium.size();
        QCOMPARE(onMedia, found);
        // One history line per file, in copy order.
        QByteArrayList expected;
        for (const QByteArray& src : std::as_const(attempts))
            expected << HistoryLineOf(src);
        QCOMPARE(attempts.size(), sources.size());
        QCOMPARE(ReadHistoryLines(run.log), expected);
        // From the first exchange on the caption tells the next one; restored at the end.
        for (const QString& caption : std::as_const(captions).mid(1))
            QVERIFY2(QRegularExpression(QStringLiteral("^次のﾒﾃﾞｨｱ交換予定は \\d\\d:\\d\\d です$")).match(caption).hasMatch(),
                     qPrintable(caption));
        QCOMPARE(app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
        // The notification sounded at each exchange and at the end.
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")).size(), shelf.size());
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
        QCOMPARE(app.state().FLogFile, run.log);
        QVERIFY(app.port.callsOf(QStringLiteral("beep")).isEmpty());
        QCOMPARE(run.medium->files().size(), 2); // a/1.txt and the file under way
        QVERIFY(!app.state().FRunning);
        // The grayed row is skipped by the next run until the user checks it.
        app.port.beforeCopy = {};
        run.medium->clear();
        run.copy();
        QCOMPARE(run.medium->files(), QStringList{u"c/4.txt"_s});
        QCOMPARE(app.rowStates()[2], Qt::PartiallyChecked);
    }

    void fileAlreadyOnTheMedium()
    {
        Run run(4096, false);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/a.txt"), "new a");
        app.writeFile(QStringLiteral("src/b.txt"), "new b");
        run.start();
        QFile old(QFile::decodeName(run.medium->path()) + QStringLiteral("/a.txt"));
        old.open(QIODevice::WriteOnly);
        old.write("old");
        old.close();
        app.modals.answer(QStringLiteral("BOK")); // OK without changing the medium
        run.copy(false);
        QCOMPARE(app.modals.labels(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(run.medium->read(QStringLiteral("a.txt")), QByteArray("new a"));
        QCOMPARE(run.medium->read(QStringLiteral("b.txt")), QByteArray("new b"));
        QCOMPARE(app.state().FMediaNo, 2);
        QVERIFY(app.prompts.dialogs.size() == 1); // no history dialog without a history folder
    }

    void fileLargerThanAnEmptyMedium()
    {
        Run run(256);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/small.txt"), "s");
        app.writeFile(QStringLiteral("src/z/big.bin"), Content(400 * 1024, 1));
        app.writeFile(QStringLiteral("src/zz/after.txt"), "after");
        run.start();
        Shelf shelf;
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) { TakeMedium(*run.medium, shelf); });
        run.copy();
        TakeMedium(*run.medium, shelf);
        // One exchange: the medium in use held small.txt. On the empty one the file fails
        // again and is given up; the run goes on.
        QCOMPARE(app.modals.labels(), QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s});
        QCOMPARE(shelf.size(), 2);
        QCOMPARE(shelf[0].keys(), QStringList{u"small.txt"_s});
        QCOMPARE(shelf[1].keys(), QStringList{u"zz/after.txt"_s}); // no cut file left behind
        QCOMPARE(ReadHistoryLines(run.log), (QByteArrayList{HistoryLineOf(app.path(u"src/small.txt"_s)),
                                                      HistoryLineOf(app.path(u"src/zz/after.txt"_s))}));
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages.first().contains(QStringLiteral("ﾒﾃﾞｨｱに入りきらない")));
        QVERIFY(app.prompts.messages.first().endsWith(QStringLiteral("src/z/big.bin")));
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(3, Qt::Unchecked));
        QCOMPARE(app.port.callsOf(QStringLiteral("beep")).size(), 2); // the exchange, the end
    }

    void mediumFailsInTheMiddle_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("made read-only") << "readonly";
        QTest::newRow("unmounted, new medium mounted") << "unmount";
        QTest::newRow("unmounted, new medium elsewhere") << "elsewhere";
    }
    void mediumFailsInTheMiddle()
    {
        QFETCH(QString, fault);
        Run run(4096);
        FormFixture& app = run.app;
        for (int i = 0; i < 6; ++i)
            app.writeFile(QStringLiteral("src/d/f%1.txt").arg(i), Content(1000, i));
        run.start();
        TestMedium other(app.dir() + QStringLiteral("/media/other"), 4096);
        Shelf shelf;
        int copies = 0;
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            if (++copies != 3)
                return;
            if (fault == QLatin1String("readonly")) {
                QVERIFY(run.medium->setReadOnly(true));
            } else {
                QVERIFY(run.medium->unmount());
            }
        };
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            const QByteArray source = app.sourceOf(*run.medium);
            if (fault == QLatin1String("readonly")) {
                QVERIFY(run.medium->setReadOnly(false));
                TakeMedium(*run.medium, shelf);
            } else if (fault == QLatin1String("unmount")) {
                QVERIFY(run.medium->mount());
                app.system.remount(source, run.medium->path(), run.medium->device());
            } else {
                app.system.remount(source, other.path(), other.device());
            }
        });
        run.copy();
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        // Files 1 and 2 were not durable when the medium failed: they are copied again, and
        // every file lands whole, once, on the medium the user keeps.
        QMap<QString, QByteArray> kept;
        for (const auto& medium : std::as_const(shelf))
            for (auto it = medium.begin(); it != medium.end(); ++it)
                if (!QFileInfo(it.key()).fileName().startsWith(QLatin1Char('.')))
                    kept.insert(it.key(), it.value()); // a read-only medium keeps its temporaries
        TestMedium& now = fault == QLatin1String("elsewhere") ? other : *run.medium;
        for (const QString& f : now.files()) {
            QVERIFY2(!kept.contains(f), qPrintable(f));
            kept.insert(f, now.read(f));
        }
        QCOMPARE(kept.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(kept.value(QStringLiteral("d/f%1.txt").arg(i)), Content(1000, i));
        QCOMPARE(ReadHistoryLines(run.log).size(), 6);
        // Nothing was written where the medium had been while it was away.
        if (fault == QLatin1String("elsewhere"))
            QCOMPARE(QDir(QFile::decodeName(run.medium->path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
        QCOMPARE(app.chosenMountPoint(), fault == QLatin1String("elsewhere") ? other.path() : run.medium->path());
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

    // A file edited after its copy, before it counts as copied: the line tells what the medium
    // holds, so a differential copy takes the new one. A copy that is read back is compared
    // with the file as it is then, so the new one is copied there and then.
    void sourceEditedWhileTheRunGoesOn_data()
    {
        QTest::addColumn<bool>("verify");
        QTest::newRow("copies read back") << true;
        QTest::newRow("copies not read back") << false;
    }
    void sourceEditedWhileTheRunGoesOn()
    {
        QFETCH(bool, verify);
        Run run(4096);
        FormFixture& app = run.app;
        if (!verify)
            run.withoutVerification();
        app.writeFile(QStringLiteral("src/1.txt"), "one");
        app.writeFile(QStringLiteral("src/2.txt"), "two");
        run.start();
        QByteArrayList attempts;
        QByteArray before;
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            attempts.append(src);
            if (attempts.size() == 1) {
                before = HistoryLineOf(src);
            } else if (attempts.size() == 2) {
                // The first file, copied already, is edited before its row is recorded.
                QFile f(QFile::decodeName(attempts[0]));
                f.open(QIODevice::WriteOnly | QIODevice::Append);
                f.write(" edited");
                f.close();
                struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
                utimensat(AT_FDCWD, attempts[0].constData(), later, 0);
            }
        };
        run.copy();
        QVERIFY(HistoryLineOf(attempts[0]) != before);
        if (verify) {
            QCOMPARE(ReadHistoryLines(run.log), (QByteArrayList{HistoryLineOf(attempts[1]), HistoryLineOf(attempts[0])}));
            QCOMPARE(run.medium->read(u"1.txt"_s), QByteArray("one edited"));
        } else {
            QCOMPARE(ReadHistoryLines(run.log), (QByteArrayList{before, HistoryLineOf(attempts[1])}));
            QCOMPARE(run.medium->read(u"1.txt"_s), QByteArray("one"));
        }
    }

    void sameNameInAnotherCaseOnAFloppy()
    {
        Run run(1440, true, TestMedium::Floppy);
        if (!run.medium->mounted())
            QSKIP("fusefat could not mount the floppy image");
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/Report.txt"), "upper");
        app.writeFile(QStringLiteral("src/report.txt"), "lower");
        run.start();
        Shelf shelf;
        app.modals.answer(QStringLiteral("BOK")); // OK without another medium: still one name
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) { TakeMedium(*run.medium, shelf); });
        run.copy();
        TakeMedium(*run.medium, shelf);
        QCOMPARE(app.modals.labels(), (QStringList{u"2枚目のﾒﾃﾞｨｱを挿入してください"_s, u"3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(shelf.size(), 2);
        QStringList contents;
        for (const auto& medium : std::as_const(shelf)) {
            QCOMPARE(medium.size(), 1);
            contents << QString::fromLatin1(medium.first());
        }
        contents.sort();
        QCOMPARE(contents, (QStringList{u"lower"_s, u"upper"_s}));
        QCOMPARE(ReadHistoryLines(run.log).size(), 2);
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
        QStringList seen;
        app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { seen << app.status(); };
        app.port.chunkPauseMs = 0;
        run.copy();
        QCOMPARE(seen.size(), 2);
        const QRegularExpression text(u"^(/d/ ﾌｧｲﾙ検索中|\\(\\d/2\\) (one|two)\\.txt ｺﾋﾟｰ中)$"_s);
        for (const QString& status : std::as_const(seen))
            QVERIFY2(text.match(status).hasMatch(), qPrintable(status));
        QCOMPARE(app.status(), QString());
    }

    void pathsLongerThanAPathMayBe()
    {
        // A folder chain that fits below the source folder but not below the medium's
        // longer mount point: the copy goes folder by folder through their handles.
        FormFixture app;
        TestMedium& medium = app.addMedium(QString(200, QLatin1Char('m')), 4096);
        QByteArray deep = app.path(u"src/"_s);
        QByteArray relative;
        for (int i = 0; i < 20; ++i)
            relative += QByteArray(200, char('a' + i)) + '/';
        deep += relative;
        QVERIFY(QDir().mkpath(QFile::decodeName(deep)));
        QFile f(QFile::decodeName(deep + "f.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("deep");
        f.close();
        app.writeFile(QStringLiteral("src/ok.txt"), "ok");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        app.choose("MRCopy");
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(app.prompts.messages, QStringList());
        QVERIFY(medium.files().contains(QStringLiteral("ok.txt")));
        QVERIFY((medium.path() + '/' + relative + "f.txt").size() > PATH_MAX);
        struct stat st;
        QCOMPARE(StatLongPath(medium.path() + '/' + relative + "f.txt", &st), 0);
        QCOMPARE(st.st_size, 4);
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), app.dir() + QStringLiteral("/src")});
        medium.clear();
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
        run.copy();
        // The lines wait for the flush that makes their files durable: here one, at the end.
        // The report names the files copied that the history does not hold.
        QCOMPARE(app.prompts.messages.size(), 2);
        QCOMPARE(app.prompts.messages[0], run.log + u" が使えません"_s);
        QCOMPARE(app.prompts.messages[1].split(u'\n'),
                 (QStringList{u"次のﾌｧｲﾙはｺﾋﾟｰしましたが履歴ﾌｧｲﾙに記録できませんでした:"_s,
                              app.dir() + u"/src/a/1.txt"_s, app.dir() + u"/src/b/2.txt"_s,
                              app.dir() + u"/src/c/3.txt"_s}));
        QCOMPARE(run.medium->files(), (QStringList{u"a/1.txt"_s, u"b/2.txt"_s, u"c/3.txt"_s}));
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>(4, Qt::Unchecked));
    }

    void sourceFileGoneAfterTheSearch()
    {
        Run run(4096);
        FormFixture& app = run.app;
        app.writeFile(QStringLiteral("src/1.txt"), "1");
        app.writeFile(QStringLiteral("src/2.txt"), "2");
        app.writeFile(QStringLiteral("src/3.txt"), "3");
        run.start();
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("2.txt"))
                QFile::remove(QFile::decodeName(src));
        };
        run.copy();
        QCOMPARE(app.modals.shown(), 0); // not taken for a full medium
        QCOMPARE(run.medium->files(), (QStringList{u"1.txt"_s, u"3.txt"_s}));
        QCOMPARE(ReadHistoryLines(run.log), (QByteArrayList{HistoryLineOf(app.path(u"src/1.txt"_s)), HistoryLineOf(app.path(u"src/3.txt"_s))}));
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages.first().contains(QStringLiteral("src/2.txt")));
    }

    void oddNamesCopiedAndRecorded()
    {
        Run run(4096);
        FormFixture& app = run.app;
        const QByteArray sjis("\x83\x65\x83\x58\x83\x67.txt"); // "テスト" in Shift-JIS
        const QByteArrayList names{"a,b.txt", " lead blank.txt", "-dash", "star*?.txt", "tab\there", sjis};
        QDir().mkpath(app.dir() + QStringLiteral("/src"));
        for (const QByteArray& name : names.mid(0, names.size() - 1)) {
            QFile f(QFile::decodeName(app.path(u"src/"_s) + name));
            QVERIFY2(f.open(QIODevice::WriteOnly), name.constData());
            f.write(name);
        }
        // Created through the bytes, since the name is not valid UTF-8.
        const QByteArray raw = app.path(u"src/"_s) + sjis;
        FILE* file = fopen(raw.constData(), "w");
        fputs("sjis", file);
        fclose(file);
        run.start();
        run.copy();
        for (const QByteArray& name : names) {
            struct stat st;
            QVERIFY2(stat((run.medium->path() + '/' + name).constData(), &st) == 0, name.constData());
        }
        const QByteArrayList lines = ReadHistoryLines(run.log);
        QVERIFY(lines.contains(HistoryLineOf(raw)));
        QVERIFY(lines.contains(HistoryLineOf(app.path(u"src/a,b.txt"_s))));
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
        QCOMPARE(app.state().FLogFile, QString());
        QVERIFY(QDir(app.dir() + QStringLiteral("/logs")).isEmpty());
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
        QVERIFY(!app.state().FRunning);
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>{Qt::Checked});
    }

    void floppySpanning()
    {
        Run run(1440, true, TestMedium::Floppy);
        if (!run.medium->mounted())
            QSKIP("fusefat could not mount the floppy image");
        FormFixture& app = run.app;
        for (int i = 0; i < 5; ++i)
            app.writeFile(QStringLiteral("src/d/f%1.bin").arg(i), Content(600 * 1024, i));
        run.start();
        Shelf shelf;
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) { TakeMedium(*run.medium, shelf); });
        run.copy();
        TakeMedium(*run.medium, shelf);
        QCOMPARE(app.modals.unexpected(), 0);
        int files = 0;
        for (const auto& medium : std::as_const(shelf))
            for (auto it = medium.begin(); it != medium.end(); ++it) {
                ++files;
                const int seed = it.key().mid(3, 1).toInt(); // d/fN.bin
                QCOMPARE(it.value(), Content(600 * 1024, seed)); // no cut file
            }
        QCOMPARE(files, 5);
        QCOMPARE(ReadHistoryLines(run.log).size(), 5);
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
        QCOMPARE(run.medium->read(QStringLiteral("big.bin")), Content(16 << 20, 3));
    }
};

BRINDLEMAR_TEST_MAIN(CopyRunTest)
#include "tst_copyrun.moc"
#include "tests/harness/FormState.h"

