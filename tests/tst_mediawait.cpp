// What the window shows while a run waits for the next medium after OK: the status line
// tells the wait, the Abort item ends it, and the drop-down follows the next stick into
// another port. (The waits themselves are the engine's test, tst_nextmedium.)
#include "tests/harness/CopyChecks.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTimer>

namespace {
const QString kAsk = QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください");
const QString kWaiting = QStringLiteral("ﾒﾃﾞｨｱを待っています");

// Counts how often the status line came to tell that the run waits for a medium.
class WaitWatch : public QObject {
public:
    explicit WaitWatch(const FormFixture& app) : m_app(app) { startTimer(10); }
    int waits = 0;

protected:
    void timerEvent(QTimerEvent*) override
    {
        const bool waiting = m_app.status() == kWaiting;
        if (waiting && !m_waiting)
            ++waits;
        m_waiting = waiting;
    }

private:
    const FormFixture& m_app;
    bool m_waiting = false;
};
}

class MediaWaitTest : public QObject {
    Q_OBJECT

    // Source files of 300 KiB each, "f0.bin" and on.
    static QStringList writeSource(FormFixture& app, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names.append(QStringLiteral("f%1.bin").arg(i));
            app.writeFile(QStringLiteral("src/") + names.last(), Content(300 * 1024, i));
        }
        return names;
    }

    static QByteArray settings(const FormFixture& app)
    {
        return "[Sound]\r\nDiskFullBeep=\"s440:10\"\r\n[Program]\r\nLogFolder="
            + QFile::encodeName(app.dir()) + "/logs/\r\n";
    }

    static void copy(FormFixture& app)
    {
        QDir().mkpath(app.dir() + QStringLiteral("/logs"));
        app.prompts.answer(app.dir() + QStringLiteral("/logs/run.log"));
        app.choose("MRCopy");
    }

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // The status line tells the wait; the Abort item ends the wait and the run.
    void abortWhileWaiting()
    {
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("M"), 512);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        writeSource(app, 2);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        WaitWatch watch(app);
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            QVERIFY(medium.unmount());
            app.system.removeMount(app.sourceOf(medium));
            QTimer::singleShot(300, [&] { app.choose("MEAbort"); });
        });
        copy(app);
        QCOMPARE(watch.waits, 1);
        QCOMPARE(app.modals.shown(), 1); // no dialog after the wait
        QVERIFY(!app.action("MEAbort")->isEnabled()); // the run has ended
        QVERIFY(!QFile::exists(app.dir() + QStringLiteral("/logs/run.log")));
        QVERIFY2(app.status().startsWith(QStringLiteral("ｺﾋﾟｰ中断: ")), qPrintable(app.status()));
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
    }

    // The chosen drive stays empty, and one other drive got a medium since the dialog
    // showed: the run goes on there, and the chosen row follows it.
    void nextMediumInAnotherDrive()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), QDBusConnection::sessionBus(), FormFixture::Drives::RealSystem);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        TestMedium& first = app.addLoopMedium(QStringLiteral("FIRST"), 1024);
        TestMedium& next = app.addLoopMedium(QStringLiteral("NEXT"), 1024);
        QVERIFY(next.unmount());
        const QStringList source = writeSource(app, 4);
        app.mediaWaitMs = 3000;
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(app.driveRow(first));
        Shelf shelf;
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            TakeMedium(first, shelf);
            QVERIFY(first.unmountKeepingDevice()); // the first drive stays, empty
            QTimer::singleShot(300, [&] { QVERIFY(next.mount() && next.markRemovable()); });
        });
        copy(app);
        QCOMPARE(app.modals.labels(), QStringList{kAsk.arg(2)});
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(next.files().size() + shelf.first().size(), source.size());
        // Once idle the list shows the drives as they are, the followed one chosen.
        QVERIFY(app.driveRow(first) < 0);
        QCOMPARE(app.chosenMountPoint(), next.path());
    }
};

BRINDLEMAR_TEST_MAIN(MediaWaitTest)
#include "tst_mediawait.moc"
