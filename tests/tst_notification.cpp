// The end of a run, its abort and each exchange are seen: a desktop notification with what
// the run did or asks, received by a stand-in notification service on a private bus, beside
// the sound; its texts; the order of notice, sound, exchange dialog and report box. (What the run counts is the engine's test,
// tst_copyengine.)
#include "support/RunSummary.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/NotificationsStandIn.h"
#include "tests/harness/TestMain.h"
#include "winglue/DesktopNotification.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// These two are the summaries of runs that left no file behind; a run with a file on no medium has
// a summary of its own, which copyRunIsNotified spells out.
const QString kCopyDone = QStringLiteral("ｺﾋﾟｰが終わりました");
const QString kDiffDone = QStringLiteral("差分ｺﾋﾟｰが終わりました");
// An aborted run's summary is checked in two places: as received by the service, and as the first
// line of the port's "notify" call.
const QString kCopyAborted = QStringLiteral("ｺﾋﾟｰを中止しました");
const QString kDiffAborted = QStringLiteral("差分ｺﾋﾟｰを中止しました");

// The body's lines, with the time taken (which the test cannot fix) as "T".
QStringList bodyLines(const QString& body)
{
    // The pattern takes everything up to the next white space, so "所要時間 2分05秒" becomes "所要時間 T"
    // and the line break after it stays. The body is copied first because the replacement works in
    // place.
    QString text = body;
    text.replace(QRegularExpression(QStringLiteral("所要時間 \\S+")), QStringLiteral("所要時間 T"));
    return text.split(QLatin1Char('\n'));
}

// A window with one medium of SizeKiB, a history folder and a source folder "src", whose
// port sends notifications on Bus.
struct Window {
    FormFixture app;
    TestMedium* medium;
    QString log;
    // Only prepares the files; the form is started by start(). A test can therefore still replace
    // the INI in between, as abortDuringExchangeDelay does to add a delay.
    Window(const QDBusConnection& bus, qint64 sizeKiB) : app(QByteArray(), bus)
    {
        medium = &app.addMedium(QStringLiteral("m1"), sizeKiB);
        // The sound setting "s440:10" is what the tests later find among the port's calls as "beep
        // 440 10". No DelaySecond is set, so the delay before an exchange dialog is recorded as
        // "sleep 0".
        app.writeFile(QStringLiteral("brindlemar.INI"),
                      "[Program]\r\nLogFolder=" + QFile::encodeName(app.dir()) + "/logs/\r\n"
                      "[Sound]\r\nDiskFullBeep=\"s440:10\"\r\n");
        // A copy run puts its history file in this folder; the differential tests mostly write an
        // empty one there beforehand.
        QDir().mkpath(app.dir() + QStringLiteral("/logs"));
        log = app.dir() + QStringLiteral("/logs/run.log");
    }
    // The source files have to be written before this call, because choosing the source lists
    // them. A test that adds files later chooses the source again before its next run.
    void start()
    {
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
    }
    // The answer to the history file dialog is queued first, since that dialog opens while the
    // menu item is still being handled. The tests look at the medium right after this returns, so
    // the run has to be over by then.
    void copy()
    {
        app.prompts.answer(log);
        app.choose("MRCopy");
    }
    // Needs a history file at log already: either one left by an earlier copy(), or an empty one,
    // against which all source files count as new.
    void diff()
    {
        app.prompts.answer(log);
        app.choose("MRDiffCopy");
    }
};
}

// Notices are observed at two points. The port records a call "notify <summary>\n<body>" at once,
// in order with its "sleep" and "beep" calls, so order is checked there. The service receives the
// message over the bus some time later, so its list is first awaited with QTRY_COMPARE and only
// then read.
class NotificationTest : public QObject {
    Q_OBJECT
    OnPrivateBus<NotificationsStandIn> m_service;

    const QDBusConnection& bus() const { return m_service.bus(); }

private slots:
    // A skip in initTestCase skips the whole class, so the tests of plain texts and counts do not
    // run either when media or the bus are lacking.
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
        if (const QString error = m_service.open(); !error.isEmpty())
            QSKIP(qPrintable(error));
    }

    // A test that wants the service starts it itself. Stopping it after each test keeps one test's
    // notices out of the next and leaves noService with a bus on which nobody answers.
    void cleanup() { m_service->stop(); }

    // The unit goes up as soon as the number would need four figures, but the division is by 1024:
    // 1000 bytes are 0.98 KB, shown as "1.0 KB". One decimal is shown below 100 and none from
    // there on. The LL suffixes matter, as the value's type must match the qint64 column.
    void readableBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0LL << QStringLiteral("0 ﾊﾞｲﾄ");
        QTest::newRow("below 1000") << 999LL << QStringLiteral("999 ﾊﾞｲﾄ");
        QTest::newRow("1000 bytes: a unit up") << 1000LL << QStringLiteral("1.0 KB");
        QTest::newRow("one and a half KB") << 1536LL << QStringLiteral("1.5 KB");
        QTest::newRow("a floppy") << 1474560LL << QStringLiteral("1.4 MB");
        // 12 MiB and 300 KiB are 12.29 MB, rounded to 12.3.
        QTest::newRow("two figures, one decimal") << 12LL * 1024 * 1024 + 300 * 1024 << QStringLiteral("12.3 MB");
        QTest::newRow("three figures, no decimal") << 300LL * 1024 << QStringLiteral("300 KB");
        // 1023 KB has four figures, so it is told in MB: 1023 / 1024 = 0.999, which rounds to 1.0.
        QTest::newRow("just below 1000 of a unit rounds up a unit") << 1023LL * 1024 << QStringLiteral("1.0 MB");
        QTest::newRow("gigabytes") << 5LL * 1024 * 1024 * 1024 << QStringLiteral("5.0 GB");
        QTest::newRow("terabytes") << 2LL * 1024 * 1024 * 1024 * 1024 << QStringLiteral("2.0 TB");
        // The largest qint64 is one less than 2^63, and an EB here is 2^60 bytes, so the quotient
        // rounds to 8.0. It guards against running out of units or overflowing on the way up.
        QTest::newRow("the largest count") << std::numeric_limits<qint64>::max() << QStringLiteral("8.0 EB");
    }
    void readableBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ReadableBytes(bytes), text);
    }

    // Fractions are cut off, not rounded: 999 ms are 0 seconds, and 125400 ms are 125 whole
    // seconds, so 2 minutes and 5 seconds. From an hour on the seconds are dropped, and hours are
    // not turned into days. The smaller part always has two figures.
    void readableDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a second") << 999LL << QStringLiteral("0秒");
        QTest::newRow("seconds") << 45000LL << QStringLiteral("45秒");
        QTest::newRow("a minute") << 60000LL << QStringLiteral("1分00秒");
        QTest::newRow("minutes and seconds") << 125400LL << QStringLiteral("2分05秒");
        QTest::newRow("an hour and more") << 3720000LL << QStringLiteral("1時間02分");
        QTest::newRow("a day") << 86400000LL << QStringLiteral("24時間00分");
    }
    void readableDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ReadableDuration(ms), text);
    }

    // The two rows differ in the last line of the body: a run that reads its copies back gives
    // both counts, one that does not says so in place of them.
    void tallyCountsMediaThatReceivedFiles_data()
    {
        QTest::addColumn<bool>("verifying");
        QTest::addColumn<QString>("last");
        QTest::newRow("copies read back") << true << u"ｽｷｯﾌﾟ 1,234 ﾌｧｲﾙ  照合済み 2 ﾌｧｲﾙ  未照合 1 ﾌｧｲﾙ"_s;
        QTest::newRow("copies not read back") << false << u"ｽｷｯﾌﾟ 1,234 ﾌｧｲﾙ  照合なし"_s;
    }
    void tallyCountsMediaThatReceivedFiles()
    {
        QFETCH(bool, verifying);
        QFETCH(QString, last);
        RunTally tally;
        tally.verifying = verifying;
        // The second argument is the medium's number, the third whether the copy was verified. Two
        // files on medium 1 and one on medium 3 make two media, not three. The last call leaves
        // the third argument out, which counts as not verified: with verifying on, that gives 2
        // verified and 1 unverified.
        tally.addCopied(100, 1, verifying);
        tally.addCopied(50, 1, verifying);
        tally.addCopied(0, 3); // medium 2 was skipped by closing the dialog; medium 3 was not proven
        QCOMPARE(tally.files, 3);
        QCOMPARE(tally.bytes, 150);
        QCOMPARE(tally.media, 2);
        QCOMPARE(tally.verified, verifying ? 2 : 0);
        // The arguments after the tally are the milliseconds taken and the number of skipped
        // files. 1234 is chosen to show the thousands separator.
        QCOMPARE(EndNoticeBody(tally, 125400, 1234),
                 QStringLiteral("3 ﾌｧｲﾙ 150 ﾊﾞｲﾄ をｺﾋﾟｰしました\nﾒﾃﾞｨｱ 2 枚  所要時間 2分05秒\n") + last);
    }

    // Two media, one file gone before it was copied: the service is told what landed.
    void copyRunIsNotified()
    {
        QVERIFY(m_service->start());
        // On 256 KiB only one of the two 150 KiB files fits, so the second one forces an exchange.
        Window w(bus(), 256);
        w.app.writeFile(QStringLiteral("src/a.bin"), QByteArray(150 * 1024, 'a'));
        w.app.writeFile(QStringLiteral("src/d/b.bin"), QByteArray(150 * 1024, 'b'));
        w.app.writeFile(QStringLiteral("src/d/gone.txt"), "gone");
        w.start();
        // The file must exist when start() lists the source and be gone when its turn comes, so it
        // is removed in the hook that runs just before a copy.
        w.app.port.beforeCopy = [](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("gone.txt"))
                QFile::remove(QFile::decodeName(src));
        };
        // Emptying the one medium while the dialog is open stands for putting in a fresh one; OK
        // then lets the run go on with medium 2.
        w.app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) { w.medium->clear(); });
        w.copy();
        QCOMPARE(w.app.modals.shown(), 1);
        QCOMPARE(w.app.prompts.messages.size(), 1); // the report of the file gone
        QTRY_COMPARE(m_service->received().size(), 2); // the exchange, the end
        const ReceivedNotification n = m_service->received().last();
        QCOMPARE(n.appName, QStringLiteral("Brindlemar"));
        QCOMPARE(n.appIcon, QStringLiteral("io.github.brindlemar.Brindlemar"));
        QCOMPARE(n.desktopEntry, QStringLiteral("io.github.brindlemar.Brindlemar"));
        // Not told as a success: a file is missing.
        QCOMPARE(n.summary, u"ｺﾋﾟｰが終わりましたが、1 ﾌｧｲﾙはどのﾒﾃﾞｨｱにもありません"_s);
        // Twice 150 KiB are 307200 bytes, told as 300 KB. The skipped file is the one that
        // vanished; it adds nothing to the files or bytes copied.
        QCOMPARE(bodyLines(n.body), (QStringList{u"2 ﾌｧｲﾙ 300 KB をｺﾋﾟｰしました"_s,
                                                 u"ﾒﾃﾞｨｱ 2 枚  所要時間 T"_s, u"ｽｷｯﾌﾟ 1 ﾌｧｲﾙ  照合済み 2 ﾌｧｲﾙ"_s}));
        // bodyLines hides the time, so its form is checked on the raw second line. Only seconds
        // are accepted, which means the run must take less than a minute.
        QVERIFY2(QRegularExpression(QStringLiteral("所要時間 \\d+秒$")).match(n.body.section(QLatin1Char('\n'), 1, 1)).hasMatch(),
                 qPrintable(n.body));
        // Besides the sound.
        QCOMPARE(w.app.port.callsOf(QStringLiteral("beep")).size(), 2); // the exchange, the end
    }

    void differentialCopyIsNotified()
    {
        QVERIFY(m_service->start());
        Window w(bus(), 4096);
        w.app.writeFile(QStringLiteral("src/old.txt"), "old");
        w.start();
        // This run writes the history that the differential run compares with: old.txt is in it
        // and is not copied again, so the medium ends up with the new file alone.
        w.copy();
        w.medium->clear();
        w.app.writeFile(QStringLiteral("src/a/new.txt"), "new!");
        w.app.chooseSource(w.app.dir() + QStringLiteral("/src"));
        w.diff();
        QCOMPARE(w.medium->files(), QStringList{u"a/new.txt"_s});
        // Both runs fit on one medium, so there is no exchange notice: one end notice comes from
        // each run.
        QTRY_COMPARE(m_service->received().size(), 2);
        const ReceivedNotification n = m_service->received().last();
        QCOMPARE(n.summary, kDiffDone);
        QCOMPARE(bodyLines(n.body), (QStringList{u"1 ﾌｧｲﾙ 4 ﾊﾞｲﾄ をｺﾋﾟｰしました"_s,
                                                 u"ﾒﾃﾞｨｱ 1 枚  所要時間 T"_s, u"ｽｷｯﾌﾟ 0 ﾌｧｲﾙ  照合済み 1 ﾌｧｲﾙ"_s}));
        QCOMPARE(m_service->received().first().summary, kCopyDone);
    }

    // An aborted run is told as aborted, without the sound; the counts start afresh.
    void abortedRunIsToldAborted_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::addColumn<bool>("inDialog"); // else the Abort item
        QTest::newRow("copy run, Abort item") << false << false;
        QTest::newRow("copy run, exchange dialog") << false << true;
        QTest::newRow("differential copy, Abort item") << true << false;
        QTest::newRow("differential copy, exchange dialog") << true << true;
    }
    void abortedRunIsToldAborted()
    {
        QFETCH(bool, differential);
        QFETCH(bool, inDialog);
        QVERIFY(m_service->start());
        Window w(bus(), 4096);
        w.app.writeFile(QStringLiteral("src/1.txt"), "1");
        w.app.writeFile(QStringLiteral("src/a/2.txt"), "22");
        w.start();
        // An empty history makes both files count as new, so the differential run has the same
        // work as the copy run.
        if (differential)
            w.app.writeFile(QStringLiteral("logs/run.log"), QByteArray());
        if (inDialog) { // the medium holds the first file: the dialog asks for the next
            QVERIFY(w.medium->write(QStringLiteral("1.txt"), "there"));
            w.app.modals.answer(QStringLiteral("BAbort"));
        } else {
            // The abort is chosen before the first copy, yet that file is still finished and the
            // run stops before the second. This is why one file is on the medium below; in the
            // dialog case that one file is the one written by the test.
            w.app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) { w.app.choose("MEAbort"); };
        }
        differential ? w.diff() : w.copy();
        QCOMPARE(w.medium->files().size(), 1);
        QCOMPARE(w.app.modals.shown(), inDialog ? 1 : 0);
        const QStringList notices = w.app.port.callsOf(QStringLiteral("notify"));
        QCOMPARE(notices.size(), inDialog ? 2 : 1); // the exchange's first
        QVERIFY2(notices.last().startsWith(u"notify "_s + (differential ? kDiffAborted : kCopyAborted) + u"\n"_s),
                 qPrintable(notices.last()));
        QCOMPARE(w.app.port.callsOf(QStringLiteral("beep")).size(), inDialog ? 1 : 0); // none at the end
        QTRY_COMPARE(m_service->received().size(), notices.size());
        QCOMPARE(m_service->received().last().summary, differential ? kDiffAborted : kCopyAborted);

        // Without this the hook would abort the second run too.
        w.app.port.beforeCopy = {};
        w.medium->clear();
        // An aborted run does not leave the rows as they were ticked before it, so all are ticked
        // again for the next run.
        w.app.choose("MECheckAll");
        w.copy();
        QTRY_COMPARE(m_service->received().size(), notices.size() + 1);
        QCOMPARE(m_service->received().last().summary, kCopyDone);
        // 1 byte and 2 bytes make 3. The file that landed in the aborted run is not added, or the
        // body would tell of more than 2 files.
        QCOMPARE(bodyLines(m_service->received().last().body).first(), QStringLiteral("2 ﾌｧｲﾙ 3 ﾊﾞｲﾄ をｺﾋﾟｰしました"));
    }

    // Each exchange is told on the desktop as it is asked for, with the medium's number and
    // the cause, before the delay and the sound; while the dialog waits, the status line says
    // which medium the run waits for.
    void exchangeIsNotified_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::newRow("copy run") << false;
        QTest::newRow("differential copy") << true;
    }
    void exchangeIsNotified()
    {
        QFETCH(bool, differential);
        QVERIFY(m_service->start());
        Window w(bus(), 256);
        w.app.writeFile(QStringLiteral("src/a.bin"), QByteArray(150 * 1024, 'a'));
        w.app.writeFile(QStringLiteral("src/d/b.bin"), QByteArray(150 * 1024, 'b'));
        w.start();
        if (differential)
            w.app.writeFile(QStringLiteral("logs/run.log"), QByteArray());
        QStringList callsAtDialog;
        QString statusAtDialog, cause;
        // The calls and the status are copied while the dialog is open, because both change once
        // the run goes on. The medium is emptied last so that the second file fits.
        w.app.modals.answer(QStringLiteral("BOK"), [&](QDialog* dialog) {
            callsAtDialog = w.app.port.calls;
            statusAtDialog = w.app.status();
            cause = dialog->findChild<QLabel*>(QStringLiteral("LCause"))->text();
            w.medium->clear();
        });
        differential ? w.diff() : w.copy();
        QCOMPARE(w.app.modals.shown(), 1);
        // a.bin was on the first medium and went when the dialog's answer cleared it.
        QCOMPARE(w.medium->files(), QStringList{u"d/b.bin"_s});
        const QString asked = (differential ? u"追加分 "_s : QString()) + u"2枚目のﾒﾃﾞｨｱを挿入してください"_s;
        QVERIFY(!cause.isEmpty());
        // The notice's body has to be the very text that the dialog shows as the cause, so it is
        // compared with the label and not with a fixed text.
        const QString notice = u"notify "_s + asked + u"\n"_s + cause;
        QCOMPARE(callsAtDialog.filter(QRegularExpression(u"^notify "_s)), QStringList{notice});
        const qsizetype told = callsAtDialog.indexOf(notice);
        // Comparing all that follows the notice proves the order and also that nothing else was
        // called between the notice and the dialog.
        QCOMPARE(callsAtDialog.mid(told + 1), (QStringList{u"sleep 0"_s, u"beep 440 10"_s}));
        QCOMPARE(statusAtDialog, u"2枚目のﾒﾃﾞｨｱを待っています"_s);

        QTRY_COMPARE(m_service->received().size(), 2);
        QCOMPARE(m_service->received().first().summary, asked);
        QCOMPARE(m_service->received().first().body, cause);
        QCOMPARE(m_service->received().last().summary, differential ? kDiffDone : kCopyDone);
    }

    // The Abort item while the delay before the exchange dialog runs: the run ends, aborted,
    // without the sound and the dialog.
    void abortDuringExchangeDelay_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::newRow("copy run") << false;
        QTest::newRow("differential copy") << true;
    }
    void abortDuringExchangeDelay()
    {
        // The service is not started here: the calls recorded by the port are enough for this
        // test.
        QFETCH(bool, differential);
        Window w(bus(), 256);
        // Replaces the INI written by Window, which must happen before start(). The 5 seconds
        // reach the port as "sleep 5000".
        w.app.writeFile(QStringLiteral("brindlemar.INI"),
                        "[Program]\r\nLogFolder=" + QFile::encodeName(w.app.dir()) + "/logs/\r\n"
                        "[Sound]\r\nDiskFullBeep=\"s440:10\"\r\nDelaySecond=5\r\n");
        w.app.writeFile(QStringLiteral("src/a.bin"), QByteArray(150 * 1024, 'a'));
        w.app.writeFile(QStringLiteral("src/d/b.bin"), QByteArray(150 * 1024, 'b'));
        w.start();
        if (differential)
            w.app.writeFile(QStringLiteral("logs/run.log"), QByteArray());
        // The hook runs within the port's call, so the abort arrives during the delay and not
        // before or after it.
        w.app.port.onCall = [&](const QString& call) {
            if (call == u"sleep 5000"_s)
                w.app.choose("MEAbort");
        };
        differential ? w.diff() : w.copy();
        QCOMPARE(w.app.port.callsOf(u"sleep"_s), QStringList{u"sleep 5000"_s});
        QCOMPARE(w.app.modals.shown(), 0);
        QCOMPARE(w.app.modals.unexpected(), 0);
        QCOMPARE(w.app.port.callsOf(u"beep"_s), QStringList());
        QCOMPARE(w.medium->files(), QStringList{u"a.bin"_s});
        const QStringList notices = w.app.port.callsOf(u"notify"_s);
        QCOMPARE(notices.size(), 2); // the exchange, the abort
        QVERIFY2(notices.last().startsWith(u"notify "_s + (differential ? kDiffAborted : kCopyAborted) + u"\n"_s),
                 qPrintable(notices.last()));
        // In the differential case the test itself put run.log there, so its presence would say
        // nothing about the abort.
        if (!differential) {
            QVERIFY(!QFile::exists(w.log)); // an aborted run leaves no history file
            QCOMPARE(w.app.rowStates(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::PartiallyChecked}));
        }
        QVERIFY(!w.app.form()->IsBusy());
    }

    // The time taken is the run's: without the history file dialog before it or the report
    // box after it, each of which stands open for 32 s here.
    void timeTakenLeavesOutTheDialogs_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::newRow("copy run, the history file dialog") << false;
        QTest::newRow("differential copy, the report box") << true;
    }
    void timeTakenLeavesOutTheDialogs()
    {
        QFETCH(bool, differential);
        Window w(bus(), 4096);
        w.app.writeFile(QStringLiteral("src/four.txt"), "four");
        w.app.writeFile(QStringLiteral("src/gone.txt"), "gone");
        w.start();
        if (differential)
            w.app.writeFile(QStringLiteral("logs/run.log"), QByteArray());
        // The vanished file gives the run something to report, without which the differential case
        // would have no report box.
        w.app.port.beforeCopy = [](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("gone.txt"))
                QFile::remove(QFile::decodeName(src));
        };
        // Moves the port's clock ahead instead of waiting, so 32 s pass for the program while the
        // test itself takes no longer.
        const auto standOpen = [&] { w.app.port.tickAheadMs += 32000; };
        if (differential)
            w.app.prompts.onMessage = [&](const QString&) { standOpen(); };
        else
            w.app.prompts.onFileDialog = [&](const FileDialogRequest&) { standOpen(); };
        differential ? w.diff() : w.copy();
        QTRY_COMPARE(w.app.port.callsOf(QStringLiteral("notify")).size(), 1);
        // Exactly one step of 32 s shows that the hook ran once; if it had never run, the check of
        // the time below would pass for nothing.
        QCOMPARE(w.app.port.tickAheadMs.load(), 32000u); // the dialog stood open
        const QString body = w.app.port.callsOf(QStringLiteral("notify")).first();
        // Accepts a time in seconds only, with the line break right after it. Had the 32 s been
        // counted, the number would be at least 32 and fail the limit of 30; a minute or more
        // would not match at all.
        const QRegularExpressionMatch taken = QRegularExpression(QStringLiteral("所要時間 (\\d+)秒\n")).match(body);
        QVERIFY2(taken.hasMatch(), qPrintable(body));
        QVERIFY2(taken.captured(1).toInt() < 30, qPrintable(body));
    }

    // No notification service on the bus, or no bus: the run ends as it always did.
    void noService()
    {
        // With no service started, the bus is there but nobody takes the message.
        Window w(bus(), 4096);
        w.app.writeFile(QStringLiteral("src/1.txt"), "1");
        w.start();
        w.copy();
        QCOMPARE(w.medium->files(), QStringList{u"1.txt"_s});
        QCOMPARE(w.app.port.callsOf(QStringLiteral("notify")).size(), 1);
        QCOMPARE(w.app.port.callsOf(QStringLiteral("beep")).size(), 1);
        QVERIFY(w.app.prompts.errors.isEmpty());
        QVERIFY(w.app.prompts.messages.isEmpty());
        QVERIFY(!w.app.action("MEAbort")->isEnabled()); // the run has ended
        // True tells that the message was sent on a connected bus, not that anyone received it. A
        // connection name that was never opened gives a connection that is not connected, and the
        // result is false.
        QVERIFY(SendDesktopNotification(bus(), kCopyDone, QStringLiteral("body")));
        QVERIFY(!SendDesktopNotification(QDBusConnection(QStringLiteral("never connected")), kCopyDone, QString()));
    }

    // At the end the sound comes first (the notification with it), then any report box.
    void soundBeforeReportBox_data()
    {
        QTest::addColumn<bool>("differential");
        QTest::newRow("copy run") << false;
        QTest::newRow("differential copy") << true;
    }
    void soundBeforeReportBox()
    {
        QFETCH(bool, differential);
        Window w(bus(), 4096);
        w.app.writeFile(QStringLiteral("src/keep.txt"), "keep");
        w.start();
        // The first run puts keep.txt into the history, leaving gone.txt as the only file for the
        // differential run. It also makes a sound and a notice of its own, which is why the counts
        // are taken as differences from here on.
        if (differential) {
            w.copy();
            w.medium->clear();
        }
        w.app.writeFile(QStringLiteral("src/gone.txt"), "gone");
        w.app.chooseSource(w.app.dir() + QStringLiteral("/src"));
        w.app.port.beforeCopy = [](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("gone.txt"))
                QFile::remove(QFile::decodeName(src));
        };
        const int beepsBefore = w.app.port.callsOf(QStringLiteral("beep")).size();
        const int noticesBefore = w.app.port.callsOf(QStringLiteral("notify")).size();
        // -1 cannot equal any expected count, so the checks fail if the report box never shows.
        int beepsAtReport = -1, noticesAtReport = -1;
        w.app.prompts.onMessage = [&](const QString&) {
            beepsAtReport = w.app.port.callsOf(QStringLiteral("beep")).size();
            noticesAtReport = w.app.port.callsOf(QStringLiteral("notify")).size();
        };
        // Starts as true so that the check below also fails when no sound was made at all.
        bool idleAtSound = true;
        w.app.port.onCall = [&](const QString& call) {
            if (call.startsWith(QLatin1String("beep ")))
                idleAtSound = !w.app.form()->IsBusy();
        };
        differential ? w.diff() : w.copy();
        QTRY_COMPARE(w.app.port.callsOf(QStringLiteral("beep")).size(), beepsBefore + 1);
        QCOMPARE(w.app.prompts.messages.size(), 1);
        // Either run sounds and tells, then shows what it skipped and ends.
        QCOMPARE(beepsAtReport, beepsBefore + 1);
        QCOMPARE(noticesAtReport, noticesBefore + 1);
        // The form is still busy while the sound plays and idle only once the report box has been
        // closed.
        QVERIFY(!idleAtSound);
        QVERIFY(!w.app.form()->IsBusy());
        // The run's summary stays on the status line.
        const QString summary = differential ? u"差分ｺﾋﾟｰ終了: "_s : u"ｺﾋﾟｰ終了: "_s;
        QVERIFY2(w.app.status().startsWith(summary), qPrintable(w.app.status()));
        QCOMPARE(w.app.port.callsOf(QStringLiteral("beep")).size(), beepsBefore + 1);
    }
};

BRINDLEMAR_TEST_MAIN(NotificationTest)
#include "tst_notification.moc"

