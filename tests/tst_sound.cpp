// The notification sound: sound texts, beep scripts, the delay, and the sound settings dialog.
#include "app/Forms.h"
#include "dialogs/TFSound.h"
#include "support/AppError.h"
#include "support/BeepScript.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Looks the control up by object name and type together, so a renamed control and one of another
// class both give null. qFatal then ends the whole test program, which is why callers use the
// result without a null check.
template <class W> W* child(QDialog* dialog, const char* name)
{
    W* w = dialog->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Clicks a button as a user does; a radio button on its caption's first letters.
void click(QDialog* dialog, const char* button)
{
    auto* b = child<QAbstractButton>(dialog, button);
    // A radio button reacts only over its indicator and caption, so the centre of a widget
    // stretched wide could miss both. One height in from the left lands just past the indicator: a
    // button 20 high is clicked at (20, 10).
    const QPoint at = qobject_cast<QRadioButton*>(b) ? QPoint(b->height(), b->height() / 2)
                                                     : b->rect().center();
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
}

// Gives the raw bytes, so comparisons cover line ends too. A file that cannot be opened gives the
// same empty array as an empty file.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A medium and a source folder of one file for a copy run; before start(). False when no
// medium can be mounted here.
bool addRunMedium(FormFixture& app)
{
    app.writeFile(u"src/f"_s, "data");
    return app.addMedium(u"STICK"_s, 1440).mounted();
}

// The notification sound at the end of a copy run onto the medium of addRunMedium: the
// port's calls after the run's desktop notification.
QStringList soundAtRunEnd(FormFixture& app)
{
    // Needs a started fixture on which addRunMedium succeeded, since it uses that folder and the
    // first drive.
    app.chooseSource(app.dir() + u"/src"_s);
    app.chooseDrive(0);
    // Cleared just before the run, so earlier sounds, such as those of the sound test button,
    // cannot be taken for the run's own.
    app.port.calls.clear();
    app.choose("MRCopy");
    // Copied once, so that the iterators below all point into one list. The log is read as soon as
    // choose returns, without a wait: the run's sound must be in it by then.
    const QStringList calls = app.port.calls;
    const auto notice = std::find_if(calls.cbegin(), calls.cend(), [](const QString& c) { return c.startsWith(u"notify "_s); });
    // The marker text makes a comparison fail with a clear message. An empty list would look like
    // a run that ended without a sound.
    if (notice == calls.cend())
        return {u"no notification"_s};
    return QStringList(notice + 1, calls.cend());
}

// The sound lines as the dialog writes them into a new file.
QByteArray soundSection(const QByteArray& wave, const QByteArray& beep, bool playBeep, int delay)
{
    // The wave and beep values must come in with their quotes on and inner quotes doubled, because
    // they are joined in as they are. The order of the keys matters, as callers compare the whole
    // file.
    return "[Sound]\r\nDiskFullWave=" + wave + "\r\nDiskFullBeep=" + beep + "\r\nPlayBeep="
           + (playBeep ? "1" : "0") + "\r\nDelaySecond=" + QByteArray::number(delay) + "\r\n";
}
}

// Most tests are table driven: Qt Test calls the slot named with _data first, then runs the test
// once for each row. A test that needs the program builds a FormFixture of its own, so no settings
// or logs pass from one row to the next. Answers to dialogs are queued before choose opens the
// dialog, and the lambda given with an answer works on the dialog while it is open.
class SoundTest : public QObject {
    Q_OBJECT
private slots:
    // --- Sound texts ---

    void waveFileTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wave");
        QTest::newRow("plain") << "/snd/alarm.wav" << true;
        QTest::newRow("any case") << "/snd/Alarm.WaV" << true;
        // The text after the last dot is mp3, so the earlier .wav does not count.
        QTest::newRow("only the last dot counts") << "/snd/alarm.wav.mp3" << false;
        // Here the last dot belongs to the folder, and what follows it is "wav/alarm", not the
        // bare extension.
        QTest::newRow("dot in a folder name") << "/snd.wav/alarm" << false;
        QTest::newRow("longer extension") << "/snd/alarm.wave" << false;
        // Nothing has to stand before the dot: the extension alone is enough.
        QTest::newRow("name that is the extension") << "/snd/.wav" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a script") << "s440:100" << false;
    }
    void waveFileTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, wave);
        QCOMPARE(IsWaveFile(text), wave);
    }

    // What the sound test plays for a script, and whether it reports a number it cannot read;
    // the notification at the end of a run plays the same but stays silent about the bad number.
    void playSoundSpec_data()
    {
        // Each expected call is one line of the port's log: "beep" with frequency and
        // milliseconds, "sleep" with milliseconds, or "wave" with the path.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("bad");
        const QStringList tone{u"beep 440 100"_s};
        const QStringList two{u"beep 880 200"_s, u"sleep 500"_s, u"beep 440 200"_s};
        QTest::newRow("one tone") << "s440:100" << tone << false;
        QTest::newRow("upper case") << "S440:100" << tone << false;
        QTest::newRow("tone, wait, tone") << "s880:200 w500 s440:200" << two << false;
        // No separator is needed, because the next command letter ends the number before it.
        QTest::newRow("without blanks") << "s880:200w500s440:200" << two << false;
        QTest::newRow("upper case wait") << "S880:200W500S440:200" << two << false;
        QTest::newRow("leading blank") << " s440:100" << tone << false;
        // Text is skipped only before the first command. After a number the same kind of text
        // spoils the command, as the stray comma and "xyz" rows show.
        QTest::newRow("text before the first command") << "x s440:100" << tone << false;
        // Blanks before a number and a plus sign are accepted: " +440" reads as 440 and " 100" as
        // 100.
        QTest::newRow("blank and sign in numbers") << "s +440: 100" << tone << false;
        QTest::newRow("empty") << "" << QStringList() << false;
        QTest::newRow("only blanks") << "   " << QStringList() << false;
        QTest::newRow("wave path in any case") << "/snd/Alarm.WAV"
                                               << QStringList{u"wave /snd/Alarm.WAV"_s} << false;
        QTest::newRow("no colon") << "s440" << QStringList() << true;
        QTest::newRow("no frequency") << "s:100" << QStringList() << true;
        QTest::newRow("wait without a number") << "w" << QStringList() << true;
        // Blanks between two commands are fine, but one after the last number makes that number
        // unreadable, so the tone itself is not played either.
        QTest::newRow("trailing blank") << "s440:100 " << QStringList() << true;
        QTest::newRow("stray comma") << "s440:100," << QStringList() << true;
        QTest::newRow("word after a number") << "s440:100 xyz w50" << QStringList() << true;
        // The first two commands run, "s440" has no colon and ends the script, and the readable
        // "s220:100" after it is never reached.
        QTest::newRow("stops at the bad command")
            << "s880:200 w50 s440 s220:100" << QStringList{u"beep 880 200"_s, u"sleep 50"_s} << true;
        // Only the wav extension makes a text a path. In this one the "s" of "snd" starts a tone
        // command with no number behind it, hence the error and no call.
        QTest::newRow("other sound file runs as a script") << "/snd/alarm.mp3" << QStringList() << true;
        // 4294967296 is 2 to the power of 32. It has to be reported as unreadable; cut to 32 bits
        // it would pass as a wait of 0.
        QTest::newRow("number beyond 32 bits") << "w4294967296" << QStringList() << true;
        // Negative times become 0. The last one, -2147483648, is the smallest 32-bit integer,
        // which has no positive counterpart in that type.
        QTest::newRow("negative counts do not block")
            << "s880:-100 w-5 w-2147483648" << QStringList{u"beep 880 0"_s, u"sleep 0"_s, u"sleep 0"_s} << false;
        // 2147483647 still fits a signed 32-bit integer, so it is a readable number and gets
        // limited, not reported. The limit applies to tones and waits alike.
        QTest::newRow("huge counts are held to a minute")
            << "s440:2147483647 w99999999"
            << QStringList{QStringLiteral("beep 440 %1").arg(MaxBeepScriptMs),
                           QStringLiteral("sleep %1").arg(MaxBeepScriptMs)}
            << false;
        // Only the time is limited. 0, -5 and 40000 reach the port unchanged as frequencies.
        QTest::newRow("odd frequencies are passed on") << "s0:10 s-5:10 s40000:10"
            << QStringList{u"beep 0 10"_s, u"beep -5 10"_s, u"beep 40000 10"_s} << false;
    }
    void playSoundSpec()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        QFETCH(bool, bad);
        FormFixture app;
        // The medium and the source folder have to exist before start, so this comes first even
        // though only the second half of the test uses them.
        if (!addRunMedium(app))
            QSKIP("cannot mount media here");
        app.start();

        // Cancel closes the dialog, so what plays is the text in the field, not a stored setting.
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            child<QLineEdit>(d, "EBeep")->setText(text);
            click(d, "BSoundTest");
        });
        app.choose("MSSound");
        // The script plays on a thread of its own; a bad number is told once it has.
        QTRY_COMPARE(app.port.calls, calls);
        QTRY_COMPARE(app.prompts.errors.size(), bad ? 1 : 0);
        if (bad)
            QVERIFY(!app.prompts.errors.first().isEmpty());

        // Second half: the same text goes in as a setting and is played by a copy run. The errors
        // are cleared so that the last check sees only what the run reports.
        app.prompts.errors.clear();
        app.setSound({.FWaveFile = QString(), .FBeepText = text, .FPlayBeep = true, .FDelaySecond = 0});
        // The delay is passed to the port even when it is 0, so "sleep 0" stands before the
        // script's own calls.
        QCOMPARE(soundAtRunEnd(app), QStringList{u"sleep 0"_s} + calls);
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void longScript_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<BeepCommand>("command");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("badNumber");
        // Neither script contains the other command letter before its last command. A parser that
        // searched ahead for it from every piece would scan the rest of the text each time, which
        // this length would make very slow.
        QTest::newRow("tones, no wait until the end")
            << "S880:5" << BeepCommand{BeepCommand::Tone, 880, 5} << "w1000x" << "1000x";
        QTest::newRow("waits, no tone until the end")
            << " w25 " << BeepCommand{BeepCommand::Wait, 0, 25} << "s1:2x" << "2x";
    }
    // 480,000 characters: the piece over and over, then one command that cannot be read.
    void longScript()
    {
        QFETCH(QString, piece);
        QFETCH(BeepCommand, command);
        QFETCH(QString, last);
        QFETCH(QString, badNumber);
        // Room for the last command is taken off first. The first row gives (480000 - 6) / 6 =
        // 79999 pieces, the second (480000 - 5) / 5 = 95999.
        const qsizetype pieces = (480000 - last.size()) / piece.size();
        const QString text = piece.repeated(pieces) + last;
        // Guards the table: a new row whose lengths do not divide evenly would give a shorter text
        // and fail here.
        QCOMPARE(text.size(), 480000);
        const BeepScript script = ParseBeepScript(text);
        // The commands read before the bad one are kept, and the bad one is not counted among
        // them.
        QCOMPARE(script.commands.size(), pieces);
        QVERIFY(std::all_of(script.commands.cbegin(), script.commands.cend(),
                            [&](const BeepCommand& c) { return c == command; }));
        // The whole command is handed back along with the part that is no number: for "w1000x"
        // that part is "1000x".
        QCOMPARE(script.badCommand, last);
        QCOMPARE(script.badNumber, badNumber);
    }

    void notifyDone_data()
    {
        QTest::addColumn<bool>("playBeep");
        QTest::addColumn<QString>("beep");
        QTest::addColumn<QString>("wave");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QStringList>("calls");
        // Seconds in the settings become milliseconds at the port: 3 gives "sleep 3000". With
        // PlayBeep set, the wave file is ignored although one is there.
        QTest::newRow("delay before the beep")
            << true << "s440:100" << "/snd/a.wav" << 3 << QStringList{u"sleep 3000"_s, u"beep 440 100"_s};
        QTest::newRow("wave chosen") << false << "s440:100" << "/snd/a.wav" << 0
                                     << QStringList{u"sleep 0"_s, u"wave /snd/a.wav"_s};
        QTest::newRow("wave chosen, none set") << false << "s440:100" << "" << 0
                                               << QStringList{u"sleep 0"_s};
        // At the end of a run a wave setting without the wav extension plays nothing after the
        // delay. The sound test button treats the same text as a script, see soundTest_data.
        QTest::newRow("wave chosen, not a wave file") << false << "" << "/snd/a.mp3" << 1
                                                      << QStringList{u"sleep 1000"_s};
        // 100000 seconds are cut to 600, which is 600000 milliseconds. The dialog's field stops at
        // 600 as well, so such a value can only come from the file.
        QTest::newRow("delay at most 600 s") << true << "" << "" << 100000 << QStringList{u"sleep 600000"_s};
        QTest::newRow("negative delay waits 0") << true << "" << "" << -5 << QStringList{u"sleep 0"_s};
    }
    void notifyDone()
    {
        QFETCH(bool, playBeep);
        QFETCH(QString, beep);
        QFETCH(QString, wave);
        QFETCH(int, delay);
        QFETCH(QStringList, calls);
        // The values go in through the settings file, so this covers reading them as well as
        // playing them, including delays the dialog would not accept. The texts are put between
        // quotes without doubling, so a row must not contain a quote itself.
        FormFixture app("[Sound]\r\nDiskFullWave=\"" + wave.toUtf8() + "\"\r\nDiskFullBeep=\"" + beep.toUtf8()
                        + "\"\r\nPlayBeep=" + (playBeep ? "1" : "0") + "\r\nDelaySecond="
                        + QByteArray::number(delay) + "\r\n");
        if (!addRunMedium(app))
            QSKIP("cannot mount media here");
        app.start();
        QCOMPARE(soundAtRunEnd(app), calls);
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // --- The sound settings dialog ---

    void menuItem()
    {
        FormFixture app;
        app.start();
        // The captions are in half-width katakana and compared character for character; the
        // full-width forms would fail.
        QCOMPARE(app.action("MSSound")->text(), QStringLiteral("ｻｳﾝﾄﾞ設定(&S)..."));
        // Stays null unless the dialog opens. The pointer is used after the dialog has closed,
        // which relies on closing not deleting it.
        QDialog* shown = nullptr;
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) { shown = d; });
        app.choose("MSSound");
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), QStringLiteral("FSound"));
        QCOMPARE(shown->windowTitle(), QStringLiteral("ｻｳﾝﾄﾞ設定"));
        // Cancel ends the dialog with 2 and OK with 1, as okStoresAndApplies checks.
        QCOMPARE(shown->result(), 2);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    void controls()
    {
        FormFixture app;
        app.start();
        // The dialog is examined without being opened, so these checks cover its fixed properties
        // and not what showing it loads.
        QDialog* d = app.dialog<TFSound>("FSound");
        const QList<std::pair<const char*, QString>> captions{
            {"RBBeep", u"ﾋﾞｰﾌﾟ音設定(&B)"_s}, {"RBWave", u"ｳｪｰﾌﾞﾌｧｲﾙ設定(&W)"_s}, {"BWave", u"設定(&F)..."_s},
            {"BSoundTest", u"ｻｳﾝﾄﾞﾃｽﾄ(&T)"_s},   {"BOK", u"OK(&O)"_s},               {"BCancel", u"ｷｬﾝｾﾙ(&C)"_s}};
        for (const auto& [name, caption] : captions) {
            // The common base class lets one loop serve radio buttons and push buttons; the check
            // on the default button below applies to push buttons only.
            auto* b = child<QAbstractButton>(d, name);
            QCOMPARE(b->text(), caption);
            // OK is the default; Enter on another button presses that one.
            if (auto* p = qobject_cast<QPushButton*>(b))
                QVERIFY2(p->autoDefault() && p->isDefault() == (qstrcmp(name, "BOK") == 0), name);
        }
        QCOMPARE(child<QLabel>(d, "Label1")->text(), QStringLiteral("ｻｳﾝﾄﾞ遅延時間(秒)(&D)"));
        QVERIFY(!child<QLineEdit>(d, "EBeep")->isReadOnly());
        QVERIFY(child<QLineEdit>(d, "EWave")->isReadOnly());
        auto* upDown = child<QSpinBox>(d, "UDSleepSecond");
        QCOMPARE(upDown->minimum(), 0);
        QCOMPARE(upDown->maximum(), 600);
        QVERIFY(!upDown->wrapping());
        // ESleepSecond is the spin box's own inner line edit under a name of its own, so both
        // names lead to the same value.
        QCOMPARE(child<QLineEdit>(d, "ESleepSecond")->parentWidget(), upDown);
    }

    void showLoadsStateAndTabSkipsWaveField()
    {
        // The values are chosen to be told apart from the defaults, with the wave option on.
        FormFixture app("[Sound]\r\nDiskFullWave=\"/snd/a.wav\"\r\nDiskFullBeep=\"s1000:50\"\r\nPlayBeep=0\r\n"
                        "DelaySecond=42\r\n");
        app.start();
        QStringList tabChain;
        // A QVERIFY or QCOMPARE that fails inside a lambda marks the test as failed but returns
        // only from the lambda; the code after choose still runs.
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            QVERIFY(!child<QRadioButton>(d, "RBBeep")->isChecked());
            QVERIFY(child<QRadioButton>(d, "RBWave")->isChecked());
            QCOMPARE(child<QLineEdit>(d, "EBeep")->text(), QStringLiteral("s1000:50"));
            QCOMPARE(child<QLineEdit>(d, "EWave")->text(), QStringLiteral("/snd/a.wav"));
            QCOMPARE(child<QSpinBox>(d, "UDSleepSecond")->value(), 42);
            QCOMPARE(child<QLineEdit>(d, "ESleepSecond")->text(), QStringLiteral("42"));
            // There is a focus widget only while one of the program's windows is active, so the
            // window is activated and waited for before the focus is read.
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QCOMPARE(QApplication::focusWidget(), child<QWidget>(d, "BOK"));
            // Seven steps from OK go round the whole chain once and end on OK again. The spin box
            // appears under its own name, as its inner line edit hands the focus to it.
            for (int i = 0; i < 7; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                tabChain << QApplication::focusWidget()->objectName();
            }
            // Choosing an option moves the focus to its field or button, by mouse or by the
            // arrow keys within the group.
            click(d, "RBBeep");
            // The waiting form of the comparison allows the focus to move after the click has
            // returned.
            QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(d, "EBeep"));
            click(d, "RBWave");
            QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(d, "BWave"));
            // The click above left the focus on BWave, and the arrow key changes the option only
            // when pressed on a radio button.
            child<QWidget>(d, "RBWave")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QVERIFY(child<QRadioButton>(d, "RBBeep")->isChecked());
            QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(d, "EBeep"));
        });
        app.choose("MSSound");
        // The radio group is one Tab stop; the wave field is none.
        QCOMPARE(tabChain, (QStringList{u"BCancel"_s, u"RBBeep"_s, u"EBeep"_s, u"BWave"_s, u"UDSleepSecond"_s,
                                         u"BSoundTest"_s, u"BOK"_s}));
    }

    void okStoresAndApplies()
    {
        FormFixture app;
        if (!addRunMedium(app))
            QSKIP("cannot mount media here");
        app.start();
        // No file is created at this path: the dialog takes the name it is given without needing
        // the file to exist.
        const QString wave = app.dir() + QStringLiteral("/snd/alarm.wav");
        // Queued ahead because the click on BWave inside the lambda opens the file dialog.
        app.prompts.answer(wave);
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            child<QLineEdit>(d, "EBeep")->setText(QStringLiteral("s880:100 \"x\""));
            click(d, "BWave");
            click(d, "RBWave");
            child<QSpinBox>(d, "UDSleepSecond")->setValue(5);
        });
        app.choose("MSSound");
        QCOMPARE(app.dialog<TFSound>("FSound")->result(), 1);
        // Each quote inside the script is doubled and the whole is put in quotes, so s880:100 "x"
        // is written as "s880:100 ""x""". The fixture starts without settings here, so the file
        // holds just this section.
        QCOMPARE(contents(app.settingsFile()),
                 soundSection('"' + wave.toUtf8() + '"', "\"s880:100 \"\"x\"\"\"", false, 5));
        // OK stores the sound without playing it.
        QVERIFY(app.port.calls.isEmpty());

        QCOMPARE(app.prompts.dialogs.size(), 1);
        const FileDialogRequest& request = app.prompts.dialogs.first();
        QCOMPARE(request.mode, FileDialogRequest::ExistingFile);
        QCOMPARE(request.title, QStringLiteral("ｳｪｰﾌﾞﾌｧｲﾙ設定"));
        QCOMPARE(request.nameFilters,
                 (QStringList{u"ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav)"_s, u"全てのﾌｧｲﾙ (*.*)"_s}));
        QCOMPARE(request.defaultSuffix, QStringLiteral("wav"));

        // The next opening shows what OK applied; the notification now plays the wave file,
        // and the script is kept.
        const SoundSettings applied = app.soundShown();
        QCOMPARE(applied.FBeepText, QStringLiteral("s880:100 \"x\""));
        QCOMPARE(applied.FWaveFile, wave);
        QVERIFY(!applied.FPlayBeep);
        QCOMPARE(applied.FDelaySecond, 5);
        QCOMPARE(soundAtRunEnd(app), (QStringList{u"sleep 5000"_s, u"wave "_s + wave}));

        // Up to here the values could have come from memory. After the restart they can only come
        // from the file, which also tests that the doubled quotes are undone.
        app.restart();
        const SoundSettings read = app.soundShown();
        QCOMPARE(read.FBeepText, QStringLiteral("s880:100 \"x\""));
        QCOMPARE(read.FWaveFile, wave);
        QVERIFY(!read.FPlayBeep);
        QCOMPARE(read.FDelaySecond, 5);
    }

    // The dialog writes its four keys in place and leaves the rest of the file as it was.
    void okKeepsOtherSettings()
    {
        FormFixture app("[Position]\r\nLeft=10\r\n[Sound]\r\nPlayBeep=0\r\nDelaySecond=9\r\n"
                        "[Program]\r\nFolderSort=1\r\n");
        app.start();
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            click(d, "RBBeep");
            child<QLineEdit>(d, "EBeep")->setText(QStringLiteral("w10"));
        });
        app.choose("MSSound");
        // PlayBeep and DelaySecond keep their places and only the value of PlayBeep changes. The
        // two missing keys are added at the end of [Sound], before [Program] begins.
        QCOMPARE(contents(app.settingsFile()),
                 QByteArray("[Position]\r\nLeft=10\r\n[Sound]\r\nPlayBeep=1\r\nDelaySecond=9\r\n"
                            "DiskFullWave=\"\"\r\nDiskFullBeep=\"w10\"\r\n"
                            "[Program]\r\nFolderSort=1\r\n"));
    }

    // What OK saved is what the next start reads, in a file whose names are written in
    // another case or with blanks: the keys go where the file's own lines are, and every
    // other line stays as it was. "%W" stands for the wave file's path.
    void okIsReadAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The lines for keys the file lacks. Missing keys go in after the section's existing
        // lines, in the order wave, beep, PlayBeep, DelaySecond.
        const QByteArray added = "DiskFullWave=\"%W\"\r\nDiskFullBeep=\"s440:10\"\r\n";
        QTest::newRow("as the dialog writes it") << QByteArray("[Sound]\r\n")
                                                 << "[Sound]\r\n" + added + "PlayBeep=0\r\nDelaySecond=3\r\n";
        QTest::newRow("section in small letters") << QByteArray("[sound]\r\nPlayBeep=1\r\n")
                                                  << "[sound]\r\nPlayBeep=0\r\n" + added + "DelaySecond=3\r\n";
        QTest::newRow("section with blanks around it") << QByteArray("  [Sound] \r\n")
                                                       << "  [Sound] \r\n" + added + "PlayBeep=0\r\nDelaySecond=3\r\n";
        // Everything up to the equals sign stays as the file has it, while the blank after it goes
        // with the old value: "DiskFullBeep = " becomes "DiskFullBeep =".
        QTest::newRow("keys with blanks before =")
            << QByteArray("[Sound]\r\nDiskFullWave =\"old.wav\"\r\nDiskFullBeep = \"s1:1\"\r\n")
            << QByteArray("[Sound]\r\nDiskFullWave =\"%W\"\r\nDiskFullBeep =\"s440:10\"\r\nPlayBeep=0\r\nDelaySecond=3\r\n");
        QTest::newRow("keys in capitals")
            << QByteArray("[SOUND]\r\nDISKFULLWAVE=\"old.wav\"\r\ndiskfullbeep=\"s1:1\"\r\n")
            << QByteArray("[SOUND]\r\nDISKFULLWAVE=\"%W\"\r\ndiskfullbeep=\"s440:10\"\r\nPlayBeep=0\r\nDelaySecond=3\r\n");
        // The first matching section takes all the keys, even one that the second already has. The
        // second is left alone, so reading must prefer the first too, or the old script would come
        // back.
        QTest::newRow("the section twice, in two cases")
            << QByteArray("[sound]\r\nPlayBeep=1\r\n[Sound]\r\nDiskFullBeep=\"s1:1\"\r\n")
            << "[sound]\r\nPlayBeep=0\r\n" + added + "DelaySecond=3\r\n[Sound]\r\nDiskFullBeep=\"s1:1\"\r\n";
        // The same holds for lines: the first of the two is rewritten and the other keeps s2:2.
        QTest::newRow("the key twice, in two cases")
            << QByteArray("[Sound]\r\ndiskfullbeep=\"s1:1\"\r\nDiskFullBeep=\"s2:2\"\r\n")
            << QByteArray("[Sound]\r\ndiskfullbeep=\"s440:10\"\r\nDiskFullBeep=\"s2:2\"\r\nDiskFullWave=\"%W\"\r\n"
                          "PlayBeep=0\r\nDelaySecond=3\r\n");
        // "[note" is no section header, so DelaySecond below it still belongs to [Sound] and is
        // changed in place.
        QTest::newRow("a line that opens a bracket and closes none")
            << QByteArray("[Sound]\r\n[note\r\nDelaySecond=1\r\n")
            << "[Sound]\r\n[note\r\nDelaySecond=3\r\n" + added + "PlayBeep=0\r\n";
        // Untouched lines keep their LF, while rewritten and added ones end in CR LF. The last
        // line gets its missing line end, otherwise the next key would be joined onto it.
        QTest::newRow("LF line ends, none after the last")
            << QByteArray("[sound]\nPlayBeep=1")
            << "[sound]\nPlayBeep=0\r\n" + added + "DelaySecond=3\r\n";
    }
    void okIsReadAtTheNextStart()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        FormFixture app(before);
        app.start();
        const QString wave = app.dir() + QStringLiteral("/snd/alarm.wav");
        app.prompts.answer(wave);
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            child<QLineEdit>(d, "EBeep")->setText(QStringLiteral("s440:10"));
            click(d, "BWave");
            click(d, "RBWave");
            child<QSpinBox>(d, "UDSleepSecond")->setValue(3);
        });
        app.choose("MSSound");
        // The path depends on the fixture's folder and is not known when the table is built, so it
        // is filled in here.
        QCOMPARE(contents(app.settingsFile()), after.replace("%W", wave.toUtf8()));

        app.restart();
        QString beep, shownWave;
        // Both start with values that fail the checks below, so a dialog that did not open cannot
        // pass.
        bool playsWave = false;
        int delay = -1;
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            beep = child<QLineEdit>(d, "EBeep")->text();
            shownWave = child<QLineEdit>(d, "EWave")->text();
            playsWave = child<QRadioButton>(d, "RBWave")->isChecked();
            delay = child<QSpinBox>(d, "UDSleepSecond")->value();
        });
        app.choose("MSSound");
        QCOMPARE(beep, QStringLiteral("s440:10"));
        QCOMPARE(shownWave, wave);
        QVERIFY(playsWave);
        QCOMPARE(delay, 3);
    }

    void beepTextRoundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("afterRestart");
        QTest::newRow("double quotes") << "s440:100 \"loud\"" << QByteArray("\"s440:100 \"\"loud\"\"\"")
                                       << "s440:100 \"loud\"";
        QTest::newRow("empty") << "" << QByteArray("\"\"") << "";
        // The smallest case of quoting: the one quote is doubled and two more enclose it, four in
        // all.
        QTest::newRow("only a quote") << "\"" << QByteArray("\"\"\"\"") << "\"";
        // The blanks are written to the file between the quotes but dropped on reading, so the
        // text changes only at the restart.
        QTest::newRow("blanks kept until the next start")
            << "  s440:100 " << QByteArray("\"  s440:100 \"") << "s440:100";
        QTest::newRow("non-ASCII") << "ﾋﾞｰﾌﾟ s440:100" << QByteArray("\"ﾋﾞｰﾌﾟ s440:100\"")
                                   << "ﾋﾞｰﾌﾟ s440:100";
    }
    void beepTextRoundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, afterRestart);
        FormFixture app;
        app.start();
        // Begins with another text, so that the row that types nothing still has something to
        // replace.
        app.setSound({.FWaveFile = QString(), .FBeepText = u"old"_s, .FPlayBeep = true, .FDelaySecond = 0});
        app.modals.answer(u"BOK"_s, [&](QDialog* d) { child<QLineEdit>(d, "EBeep")->setText(typed); });
        app.choose("MSSound");
        // Checked before the restart, so this is the value held in memory, blanks included.
        QCOMPARE(app.soundShown().FBeepText, typed);
        QCOMPARE(contents(app.settingsFile()), soundSection("\"\"", stored, true, 0));
        app.restart();
        QCOMPARE(app.soundShown().FBeepText, afterRestart);
    }

    // Cancel and the close box change neither the file nor the state.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, closeBox);
        const QByteArray settings("[Sound]\r\nDiskFullWave=\"/snd/a.wav\"\r\nDiskFullBeep=\"s440:100\"\r\n"
                                  "PlayBeep=1\r\nDelaySecond=2\r\n");
        FormFixture app(settings);
        app.start();
        app.prompts.answer(app.dir() + QStringLiteral("/b.wav"));
        // The value -1 is no result of this dialog, so it shows whether the lambda got as far as
        // closing it.
        int closedWith = -1;
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            // All four settings are changed before the dialog is left, so one that slipped through
            // would show in the file or at the next opening.
            child<QLineEdit>(d, "EBeep")->setText(QStringLiteral("w1"));
            click(d, "BWave");
            click(d, "RBWave");
            child<QSpinBox>(d, "UDSleepSecond")->setValue(9);
            if (closeBox) {
                d->close();
                QVERIFY(!d->isVisible());
                // Read inside the lambda, so that the 2 comes from the close box itself and not
                // from the Cancel answer queued for the dialog.
                closedWith = d->result();
            }
        });
        app.choose("MSSound");
        if (closeBox)
            QCOMPARE(closedWith, 2);
        QCOMPARE(app.dialog<TFSound>("FSound")->result(), 2);
        QCOMPARE(contents(app.settingsFile()), settings);

        // The next opening shows the program's values again, not the cancelled ones.
        app.modals.answer(u"BCancel"_s, [](QDialog* d) {
            QCOMPARE(child<QLineEdit>(d, "EBeep")->text(), QStringLiteral("s440:100"));
            QCOMPARE(child<QLineEdit>(d, "EWave")->text(), QStringLiteral("/snd/a.wav"));
            QVERIFY(child<QRadioButton>(d, "RBBeep")->isChecked());
            QCOMPARE(child<QSpinBox>(d, "UDSleepSecond")->value(), 2);
        });
        app.choose("MSSound");
        // Zero answers left means that the second opening took place and its checks ran.
        QCOMPARE(app.modals.pending(), 0);
    }

    void waveButton()
    {
        FormFixture app;
        app.start();
        const QString first = app.dir() + QStringLiteral("/one.wav");
        // The answers are used in the order they are queued: the first click gets a file, the
        // second is cancelled.
        app.prompts.answer(first);
        app.prompts.cancel();
        QStringList shown;
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            click(d, "BWave");
            shown << child<QLineEdit>(d, "EWave")->text();
            click(d, "BWave"); // cancelled: the field keeps its file
            shown << child<QLineEdit>(d, "EWave")->text();
        });
        app.choose("MSSound");
        QCOMPARE(shown, (QStringList{first, first}));
        // The file dialog offers the file last chosen in it.
        QCOMPARE(app.prompts.dialogs.size(), 2);
        // On a fresh start the field is empty and so is the proposed name. The second request
        // carries the file from the first and the folder it lies in.
        QVERIFY(app.prompts.dialogs[0].fileName.isEmpty());
        QCOMPARE(app.prompts.dialogs[1].fileName, first);
        QCOMPARE(app.prompts.dialogs[1].directory, app.dir());
        QCOMPARE(app.prompts.unexpected, 0);
    }

    void soundTest_data()
    {
        QTest::addColumn<bool>("beep");
        QTest::addColumn<QString>("text"); // the beep script, or the wave file to choose
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("error");
        QTest::newRow("beep script") << true << "s440:100 w20 s880:50"
                                     << QStringList{u"beep 440 100"_s, u"sleep 20"_s, u"beep 880 50"_s} << false;
        QTest::newRow("trailing blank reported") << true << "s440:100 " << QStringList() << true;
        QTest::newRow("tones before a bad number play") << true << "s880:50 s440"
                                                        << QStringList{u"beep 880 50"_s} << true;
        QTest::newRow("wave file") << false << "/snd/Alarm.WAV" << QStringList{u"wave /snd/Alarm.WAV"_s} << false;
        // With no wave file set the button does nothing, and that is not an error.
        QTest::newRow("no wave file set") << false << "" << QStringList() << false;
        QTest::newRow("other sound file runs as a script") << false << "/snd/alarm.mp3" << QStringList() << true;
    }
    void soundTest()
    {
        QFETCH(bool, beep);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        QFETCH(bool, error);
        // The stored script differs from all those tested, and a delay of 3 would show up as
        // "sleep 3000" in the log if the button used it. PlayBeep is left out, so its default, on,
        // is checked too.
        const QByteArray settings("[Sound]\r\nDiskFullBeep=\"s100:100\"\r\nDelaySecond=3\r\n");
        FormFixture app(settings);
        app.start();
        // Queued only when BWave is going to be clicked, so that no answer is left over.
        if (!text.isEmpty() && !beep)
            app.prompts.answer(text);
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            // The other option's field holds a sound that must not play.
            child<QLineEdit>(d, "EBeep")->setText(beep ? text : QStringLiteral("s999:9"));
            if (!beep) {
                click(d, "RBWave");
                if (!text.isEmpty())
                    click(d, "BWave");
            }
            click(d, "BSoundTest");
        });
        app.choose("MSSound");
        // No delay, and nothing applied or stored; a script plays on a thread of its own, its
        // bad number reported once the tones before it have played.
        QTRY_COMPARE(app.port.calls, calls);
        QTRY_COMPARE(app.prompts.errors.size(), error ? 1 : 0);
        // The waiting comparisons stop at the first match, which for an empty list is at once. The
        // pause gives a late call or message time to arrive before both are compared again.
        QTest::qWait(50); // nothing more comes
        QCOMPARE(app.port.calls, calls);
        QCOMPARE(app.prompts.errors.size(), error ? 1 : 0);
        const SoundSettings kept = app.soundShown();
        QCOMPARE(kept.FBeepText, QStringLiteral("s100:100"));
        QVERIFY(kept.FPlayBeep);
        QCOMPARE(contents(app.settingsFile()), settings);
    }

    // Whatever the delay field holds when OK is pressed, a number 0 to 600 is applied and stored.
    void delayField_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("typed"); // keys typed over the selected field
        QTest::addColumn<int>("key");       // then one key, or 0
        QTest::addColumn<int>("stored");
        QTest::newRow("typed number") << 7 << "45" << 0 << 45;
        // Refused letters leave the selected text in place, so 7 survives.
        QTest::newRow("letters refused") << 7 << "abc" << 0 << 7;
        // The field takes 9 and then 99; a third 9 would make 999, above 600, so it and the next
        // are refused.
        QTest::newRow("digits beyond 600 refused") << 7 << "9999" << 0 << 99;
        // The minus is dropped and the 3 then replaces the selected 7.
        QTest::newRow("minus refused") << 7 << "-3" << 0 << 3;
        // An empty field is no number, so OK falls back to the last valid value, 7.
        QTest::newRow("emptied field") << 7 << "" << int(Qt::Key_Backspace) << 7;
        QTest::newRow("arrow stops at 600") << 600 << "" << int(Qt::Key_Up) << 600;
        QTest::newRow("arrow stops at 0") << 0 << "" << int(Qt::Key_Down) << 0;
        QTest::newRow("arrow down") << 8 << "" << int(Qt::Key_Down) << 7;
        QTest::newRow("hand-edited delay shown in range") << 100000 << "" << 0 << 600;
    }
    void delayField()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, stored);
        FormFixture app("[Sound]\r\nDelaySecond=" + QByteArray::number(start) + "\r\n");
        app.start();
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            auto* field = child<QLineEdit>(d, "ESleepSecond");
            // The text is selected only for rows that replace or delete it. The arrow rows leave
            // the field as it opened, and an empty text makes keyClicks do nothing.
            if (!typed.isEmpty() || key == Qt::Key_Backspace) {
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            if (key)
                QTest::keyClick(field, Qt::Key(key));
        });
        app.choose("MSSound");
        QCOMPARE(app.soundShown().FDelaySecond, stored);
        // The line feed in front and the CR LF behind tie the match to a whole line, so a stored 7
        // cannot be mistaken for 70.
        QVERIFY(contents(app.settingsFile()).contains("\nDelaySecond=" + QByteArray::number(stored) + "\r\n"));
    }

    void settingsFileNotWritable()
    {
        FormFixture app;
        // A file cannot be opened for writing where a folder has the same name, so this makes
        // saving fail whatever rights the user has.
        QDir().mkpath(app.settingsFile()); // a folder where the file should be
        app.start();
        // Drops anything reported during the start, so the count below is about OK alone.
        app.prompts.errors.clear();
        app.modals.answer(u"BOK"_s, [](QDialog* d) { child<QLineEdit>(d, "EBeep")->setText(QStringLiteral("w5")); });
        app.choose("MSSound");
        // A failed save does not keep the dialog open: it ends with OK's result, the new script
        // applies to the running program, and one message names the file.
        QCOMPARE(app.dialog<TFSound>("FSound")->result(), 1);
        QCOMPARE(app.soundShown().FBeepText, QStringLiteral("w5"));
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY(app.prompts.errors.first().contains(app.settingsFile()));
    }
};

// The test class is declared in a .cpp file, so the meta-object code that moc makes from it has to
// be included here, after the class. Without it the test slots could not be found and the program
// would not link.
BRINDLEMAR_TEST_MAIN(SoundTest)
#include "tst_sound.moc"
