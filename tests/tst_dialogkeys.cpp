// The keys of the dialogs as the desktop has them: Enter presses OK in the settings and the
// media exchange dialogs (or the button that has the focus), Esc means nothing in the
// settings, mask and exchange dialogs, and every control has a mnemonic of its own. The
// main window's close box, while a command runs, says why it does not close.
#include "dialogs/TFDiskEject.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The control a user operates for Widget: a spin box for its text field.
QWidget* controlOf(QWidget* widget)
{
    if (widget && qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
        return widget->parentWidget();
    return widget;
}

// Whether Widget is a control that a user reaches with Tab and works with the keyboard.
bool isControl(QWidget* widget)
{
    return widget->isVisibleTo(widget->window()) && (widget->focusPolicy() & Qt::TabFocus)
        && (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractItemView*>(widget))
        && controlOf(widget) == widget;
}
}

class DialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void escapeMeansNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("control"); // where the key is pressed; empty: the focus
        QTest::newRow("program settings, on its first focus") << "MSProgram" << "";
        QTest::newRow("program settings, in a position field") << "MSProgram" << "ELeft";
        QTest::newRow("program settings, in the history folder") << "MSProgram" << "ELogFolder";
        QTest::newRow("sound settings, on its first focus") << "MSSound" << "";
        QTest::newRow("sound settings, in the beep script") << "MSSound" << "EBeep";
        QTest::newRow("sound settings, in the delay") << "MSSound" << "ESleepSecond";
        QTest::newRow("file masks, in the mask field") << "MSExt" << "EExt";
        QTest::newRow("file masks, in the mask list") << "MSExt" << "LBExt";
    }
    void escapeMeansNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, control);
        FormFixture app;
        app.start();
        const QStringList masks = app.masksShown();
        bool stillShown = false;
        app.modals.answer(QStringLiteral("BCancel"), [&](QDialog* d) {
            QWidget* target = control.isEmpty() ? d->focusWidget() : d->findChild<QWidget*>(control);
            QVERIFY(target);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
            QCoreApplication::processEvents();
            stillShown = d->isVisible();
        });
        app.choose(command.toLatin1().constData());
        QVERIFY(stillShown);
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(app.masksShown(), masks);
        QVERIFY(!QFile::exists(app.settingsFile()));
    }

    // Enter in a field, on a check box or on a radio button presses OK, which stores what
    // the fields hold; on a button it presses that button.
    void enterPressesTheDefault_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("control"); // where the key is pressed; empty: the first focus
        QTest::addColumn<QString>("typed");   // typed into it first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");      // how the dialog closed: 1 OK, 2 closed
        QTest::addColumn<QByteArray>("stored"); // a line of the settings file after it
        const int enter = Qt::Key_Return;
        QTest::newRow("program settings, on its first focus") << "MSProgram" << "" << "" << enter << 1 << QByteArray("Left=");
        QTest::newRow("program settings, in a position field") << "MSProgram" << "ELeft" << "120" << enter << 1 << QByteArray("Left=120");
        QTest::newRow("program settings, keypad Enter in a field") << "MSProgram" << "EHeight" << "300" << int(Qt::Key_Enter) << 1 << QByteArray("Height=300");
        QTest::newRow("program settings, in the history folder") << "MSProgram" << "ELogFolder" << "" << enter << 1 << QByteArray("LogFolder=");
        QTest::newRow("program settings, on a check box") << "MSProgram" << "CBFolderSort" << "" << enter << 1 << QByteArray("FolderSort=");
        QTest::newRow("program settings, on Cancel") << "MSProgram" << "BCancel" << "" << enter << 2 << QByteArray();
        QTest::newRow("sound settings, on its first focus") << "MSSound" << "" << "" << enter << 1 << QByteArray("PlayBeep=");
        QTest::newRow("sound settings, in the beep script") << "MSSound" << "EBeep" << "s440:100" << enter << 1 << QByteArray("DiskFullBeep=\"s440:100\"");
        QTest::newRow("sound settings, in the delay") << "MSSound" << "ESleepSecond" << "42" << enter << 1 << QByteArray("DelaySecond=42");
        QTest::newRow("sound settings, on a radio button") << "MSSound" << "RBWave" << "" << enter << 1 << QByteArray("PlayBeep=");
        QTest::newRow("sound settings, on Cancel") << "MSSound" << "BCancel" << "" << enter << 2 << QByteArray();
    }
    void enterPressesTheDefault()
    {
        QFETCH(QString, command);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(QByteArray, stored);
        FormFixture app;
        app.start();
        int closedWith = -1; // still shown
        app.modals.answer(u"<close>"_s, [&](QDialog* d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QWidget* target = control.isEmpty() ? d->focusWidget() : d->findChild<QWidget*>(control);
            QVERIFY(target);
            target->setFocus();
            if (auto* field = qobject_cast<QLineEdit*>(target); field && !typed.isEmpty()) {
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            QTest::keyClick(d->focusWidget(), Qt::Key(key));
            QCoreApplication::processEvents();
            if (!d->isVisible())
                closedWith = d->result();
        });
        app.choose(command.toLatin1().constData());
        QCOMPARE(closedWith, result);
        QCOMPARE(app.modals.unexpected(), 0);
        const QByteArray settings = fileBytes(app.settingsFile());
        if (stored.isEmpty())
            QVERIFY2(settings.isEmpty(), settings.constData());
        else
            QVERIFY2(settings.contains("\r\n" + stored) || settings.startsWith(stored), settings.constData());
    }

    // The exchange dialog: Enter at its first focus asks for the next medium (OK), on the
    // abort button aborts; Esc leaves it shown.
    void enterInTheExchangeDialog_data()
    {
        QTest::addColumn<QString>("control"); // empty: its first focus
        QTest::addColumn<int>("result");
        QTest::newRow("on its first focus") << "" << 1;
        QTest::newRow("on the abort button") << "BAbort" << 3;
    }
    void enterInTheExchangeDialog()
    {
        QFETCH(QString, control);
        QFETCH(int, result);
        FormFixture app;
        app.start();
        bool shownAfterEscape = false;
        app.modals.answer(u"<close>"_s, [&](QDialog* d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QVERIFY(d->focusWidget());
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            shownAfterEscape = d->isVisible();
            if (!control.isEmpty())
                d->findChild<QWidget*>(control)->setFocus();
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        auto* exchange = app.dialog<TFDiskEject>("FDiskEject");
        QCOMPARE(exchange->Ask(u"2枚目のﾒﾃﾞｨｱを挿入してください"_s, u"ﾒﾃﾞｨｱがいっぱいです"_s), result);
        QVERIFY(shownAfterEscape);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    // Every control of every dialog has a mnemonic, its own or its label's, and no two share
    // a letter: a label's or an option's mnemonic puts the focus on what it names.
    void everyControlHasAMnemonic_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("command"); // opens it; empty: shown directly
        QTest::newRow("program settings") << "FProgramSetting" << "MSProgram";
        QTest::newRow("sound settings") << "FSound" << "MSSound";
        QTest::newRow("file masks") << "FExt" << "MSExt";
        QTest::newRow("media exchange") << "FDiskEject" << "";
        QTest::newRow("about box") << "FAbout" << "MHAbout";
        QTest::newRow("media record") << "FRecord" << "MFRecord";
    }
    void everyControlHasAMnemonic()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, command);
        FormFixture app;
        app.start();
        QStringList faults;
        app.modals.answer(u"<close>"_s, [&](QDialog* d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QMap<QChar, QString> letters; // each mnemonic's letter, and whose it is
            QSet<QWidget*> reached;       // the controls a mnemonic acts on
            auto take = [&](QWidget* owner, const QString& text) {
                const QKeySequence key = QKeySequence::mnemonic(text);
                if (key.isEmpty())
                    return false;
                const QChar letter = key.toString().back().toUpper();
                if (letters.contains(letter))
                    faults << letter + u": "_s + letters[letter] + u" and "_s + owner->objectName();
                letters[letter] = owner->objectName();
                return true;
            };
            QList<std::pair<QWidget*, QKeySequence>> toPress;
            for (QAbstractButton* button : d->findChildren<QAbstractButton*>()) {
                if (!isControl(button))
                    continue;
                if (!take(button, button->text())) {
                    faults << button->objectName() + u": no mnemonic"_s;
                    continue;
                }
                reached.insert(button);
                if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                    toPress.append({button, QKeySequence::mnemonic(button->text())});
            }
            for (QLabel* label : d->findChildren<QLabel*>())
                if (label->buddy() && take(label, label->text()))
                    toPress.append({label, QKeySequence::mnemonic(label->text())});
            // Pressed as a user presses them, from the dialog's first focus each time.
            QWidget* first = d->focusWidget();
            QVERIFY(first);
            const QList<QAbstractButton*> buttons = d->findChildren<QAbstractButton*>();
            for (const auto& [owner, key] : toPress) {
                first->setFocus();
                QTest::keySequence(d, key);
                // An option's mnemonic clicks it a moment later; the click may move the focus.
                QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); }));
                QCoreApplication::processEvents();
                QWidget* now = controlOf(d->focusWidget());
                if (qobject_cast<QLabel*>(owner) && now != controlOf(static_cast<QLabel*>(owner)->buddy()))
                    faults << owner->objectName() + u": does not focus its buddy"_s;
                reached.insert(now);
            }
            for (QWidget* widget : d->findChildren<QWidget*>())
                if (isControl(widget) && !reached.contains(widget))
                    faults << widget->objectName() + u": no mnemonic reaches it"_s;
        });
        if (command.isEmpty())
            app.form()->findChild<ModalDialog*>(dialog)->ShowModal();
        else
            app.choose(command.toLatin1().constData());
        QCOMPARE(app.modals.shown(), 1);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The close box during a copy run or a size calculation: the window stays and a message
    // says what runs and how to stop it; once it has ended, the window closes.
    void closeWhileBusy_data()
    {
        QTest::addColumn<bool>("size");
        QTest::addColumn<QString>("told");
        QTest::newRow("copy run") << false << u"ｺﾋﾟｰの実行中です。\n閉じるには、先に「実行」ﾒﾆｭｰの「中止」でｺﾋﾟｰを止めてください"_s;
        QTest::newRow("size calculation")
            << true << u"ﾌｧｲﾙｻｲｽﾞ計算中です。\n閉じるには、先に「実行」ﾒﾆｭｰの「ﾌｧｲﾙｻｲｽﾞ計算」で計算を止めてください"_s;
    }
    void closeWhileBusy()
    {
        QFETCH(bool, size);
        QFETCH(QString, told);
        FormFixture app;
        if (!app.startWithOneFile())
            QSKIP("cannot mount media here");
        TForm1* f = app.form();
        bool closed = true;
        bool tried = false;
        QStringList messages; // shown by the close box
        auto tryClose = [&] {
            if (tried)
                return;
            tried = true;
            closed = f->close();
            messages = app.prompts.messages;
        };
        app.whileBusy(size, tryClose);
        QVERIFY(tried);
        QVERIFY(!closed);
        QVERIFY(f->isVisible());
        QCOMPARE(messages, QStringList{told});
        QVERIFY(!f->IsBusy());
        QVERIFY(f->close());
        QCOMPARE(app.prompts.messages, QStringList{told});
    }
};

BRINDLEMAR_TEST_MAIN(DialogKeysTest)
#include "tst_dialogkeys.moc"
