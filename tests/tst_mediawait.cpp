// After OK in the media exchange dialog the run waits for the desktop to mount the next
// medium; a medium that never came is not counted, and the next stick may go into another
// port.
#include "tests/harness/CopyChecks.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTimer>

namespace {
QByteArray content(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + seed * 29) & 0xff);
    return data;
}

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

// Every file of Source is on exactly one medium of Shelf, with its content.
void everyFileOnExactlyOneMedium(const FormFixture& app, const QStringList& source, const Shelf& shelf)
{
    QStringList landed;
    for (const auto& medium : shelf) {
        for (auto f = medium.cbegin(); f != medium.cend(); ++f) {
            landed.append(f.key());
            QFile original(app.dir() + QStringLiteral("/src/") + f.key());
            QVERIFY(original.open(QIODevice::ReadOnly));
            QVERIFY2(original.readAll() == f.value(), qPrintable(f.key()));
        }
    }
    landed.sort();
    QCOMPARE(landed, source);
}
}

class MediaWaitTest : public QObject {
    Q_OBJECT

    // Source files of 300 KiB each, "f0.bin" and on.
    static QStringList writeSource(FormFixture& app, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names.append(QStringLiteral("f%1.bin").arg(i));
            app.writeFile(QStringLiteral("src/") + names.last(), content(300 * 1024, i));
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

    static int historyLines(const FormFixture& app)
    {
        QFile log(app.dir() + QStringLiteral("/logs/run.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : -1;
    }

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // OK with the drive still empty: the run waits, saying so, then asks for the same
    // medium again; the medium that then comes is the second one.
    void noMediumCameAsksForTheSameNumber()
    {
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("M"), 512);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        const QStringList source = writeSource(app, 2);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        TForm1* f = app.form();
        FormState(*f).FMediaWaitMs = 600;
        const QByteArray device = app.sourceOf(medium);
        Shelf shelf;
        WaitWatch watch(app);
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            TakeMedium(medium, shelf);
            QVERIFY(medium.unmount());
            app.system.removeMount(device);
        });
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            QVERIFY(medium.mount());
            app.system.addMount(medium.path(), device, "vfat", medium.device());
        });
        copy(app);
        QCOMPARE(app.modals.labels(), (QStringList{kAsk.arg(2), kAsk.arg(2)}));
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(watch.waits, 1);
        QCOMPARE(FormState(*f).FMediaNo, 2);
        TakeMedium(medium, shelf);
        QCOMPARE(shelf.size(), 2);
        everyFileOnExactlyOneMedium(app, source, shelf);
        QCOMPARE(historyLines(app), 2);
    }

    // The Abort item ends the wait and the run.
    void abortWhileWaiting()
    {
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("M"), 512);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        writeSource(app, 2);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            QVERIFY(medium.unmount());
            app.system.removeMount(app.sourceOf(medium));
            QTimer::singleShot(300, [&] { app.choose("MEAbort"); });
        });
        copy(app);
        QCOMPARE(app.modals.shown(), 1); // no dialog after the wait
        QVERIFY(!app.state().FRunning);
        QVERIFY(!QFile::exists(app.dir() + QStringLiteral("/logs/run.log")));
        QCOMPARE(app.status(), QString());
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
    }

    // The user presses OK, then plugs the next stick in; the desktop mounts it three seconds
    // later. One medium per number, every file on exactly one of them.
    void nextMediumMountedThreeSecondsAfterOk()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), QDBusConnection::sessionBus(), FormFixture::Drives::RealSystem);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        TestMedium& medium = app.addLoopMedium(QStringLiteral("STICK"), 1024);
        const QStringList source = writeSource(app, 7);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(app.driveRow(medium));
        Shelf shelf;
        WaitWatch watch(app);
        app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) {
            TakeMedium(medium, shelf);
            QVERIFY(medium.unmountKeepingDevice());
            QTimer::singleShot(3000, [&] { QVERIFY(medium.mount()); });
        });
        copy(app);
        TakeMedium(medium, shelf);
        QCOMPARE(app.modals.labels(), (QStringList{kAsk.arg(2), kAsk.arg(3)}));
        QCOMPARE(watch.waits, 2);
        QCOMPARE(app.state().FMediaNo, 3);
        QCOMPARE(shelf.size(), 3);
        everyFileOnExactlyOneMedium(app, source, shelf);
        QCOMPARE(historyLines(app), 7);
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
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(app.driveRow(first));
        app.state().FMediaWaitMs = 3000;
        Shelf shelf;
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            TakeMedium(first, shelf);
            QVERIFY(first.unmountKeepingDevice()); // the first drive stays, empty
            QTimer::singleShot(300, [&] { QVERIFY(next.mount() && next.markRemovable()); });
        });
        copy(app);
        QCOMPARE(app.modals.labels(), QStringList{kAsk.arg(2)});
        QCOMPARE(app.modals.unexpected(), 0);
        TakeMedium(next, shelf);
        everyFileOnExactlyOneMedium(app, source, shelf);
        QCOMPARE(app.chosenMountPoint(), next.path());
        QCOMPARE(historyLines(app), 4);
        // Once idle the list shows the drives as they are, the followed one chosen.
        QVERIFY(app.driveRow(first) < 0);
        QCOMPARE(app.chosenMountPoint(), next.path());
    }

    // Two other drives got a medium: which one is meant is not known, so the dialog asks
    // again, with the same number, and nothing is written to either.
    void twoNewMediaAskAgain()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        FormFixture app(QByteArray(), QDBusConnection::sessionBus(), FormFixture::Drives::RealSystem);
        app.writeFile(QStringLiteral("brindlemar.INI"), settings(app));
        TestMedium& first = app.addLoopMedium(QStringLiteral("FIRST"), 1024);
        TestMedium& b = app.addLoopMedium(QStringLiteral("B"), 1024);
        TestMedium& c = app.addLoopMedium(QStringLiteral("C"), 1024);
        QVERIFY(b.unmount() && c.unmount());
        writeSource(app, 4);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(app.driveRow(first));
        app.state().FMediaWaitMs = 1000;
        app.modals.answer(QStringLiteral("BOK"), [&](QDialog*) {
            QVERIFY(first.unmountKeepingDevice());
            QVERIFY(b.mount() && b.markRemovable());
            QVERIFY(c.mount() && c.markRemovable());
        });
        app.modals.answer(QStringLiteral("BAbort"));
        copy(app);
        QCOMPARE(app.modals.labels(), (QStringList{kAsk.arg(2), kAsk.arg(2)}));
        QCOMPARE(b.files(), QStringList());
        QCOMPARE(c.files(), QStringList());
        QCOMPARE(app.state().FMediaNo, 2);
    }
};

BRINDLEMAR_TEST_MAIN(MediaWaitTest)
#include "tst_mediawait.moc"
#include "tests/harness/FormState.h"
