// The Help menu: the About box, the help text and the manual itself.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "dialogs/TFAbout.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

using namespace Qt::StringLiterals;

// Each test builds its own FormFixture and starts the program in it, so no window, recorded call
// or answer carries over to the next. They act through the menu items and then look at the
// dialogs, the status line and the port's recorded calls.
class AboutHelpTest : public QObject {
    Q_OBJECT
private slots:
    void aboutBox()
    {
        FormFixture app;
        app.start();
        const QString status = app.status();
        bool okFocused = false;
        QString title, line1, line2, line3;
        // Set up before the menu item is chosen. The lambda just copies what the dialog shows, and
        // the comparisons follow later, because a failing QCOMPARE inside it would return from the
        // lambda and not from the test.
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            title = d->windowTitle();
            line1 = d->findChild<QLabel*>(QStringLiteral("Label1"))->text();
            line2 = d->findChild<QLabel*>(QStringLiteral("Label2"))->text();
            line3 = d->findChild<QLabel*>(QStringLiteral("Label3"))->text();
            // No widget may have the focus, so the pointer is tested before its name is read.
            okFocused = d->focusWidget() && d->focusWidget()->objectName() == QLatin1String("BOK");
        });
        app.choose("MHAbout");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(title, QStringLiteral("Brindlemar ﾊﾞｰｼﾞｮﾝ情報"));
        QCOMPARE(line1, QStringLiteral("Brindlemar to Removable Media  ver 1.40"));
        QVERIFY(!line2.isEmpty());
        QCOMPARE(line3, QStringLiteral("ｿﾌﾄの感想のﾒｰﾙをお待ちしています"));
        QVERIFY(okFocused);
        QVERIFY(!app.dialog<TFAbout>("FAbout")->isVisible());
        QCOMPARE(app.status(), status);
        // Looking at the About box alone must not write the settings.
        QVERIFY(!QFile::exists(app.settingsFile()));
    }

    void aboutBoxClosedByEnter()
    {
        FormFixture app;
        app.start();
        bool visibleAfterEnter = true;
        int result = 0;
        // Queued before the dialog opens, since choosing the item blocks until it is closed. The
        // timer fires in the dialog's own event loop, while the variables captured by reference
        // still exist.
        QTimer::singleShot(0, app.form(), [&] {
            // The key goes to whichever widget has the focus, so this also fails when Enter does
            // not reach the OK button from there.
            QTest::keyClick(app.dialog<TFAbout>("FAbout")->focusWidget(), Qt::Key_Return);
            visibleAfterEnter = app.dialog<TFAbout>("FAbout")->isVisible();
            result = app.dialog<TFAbout>("FAbout")->result();
        });
        app.choose("MHAbout");
        QVERIFY(!visibleAfterEnter);
        // 1 is QDialog::Accepted; a dialog that was dismissed would give 0.
        QCOMPARE(result, 1);
    }

    // The help text is opened beside the program file, whatever the working folder, and
    // whether or not it is there; the program shows nothing of its own.
    void helpTextMissing()
    {
        FormFixture app;
        app.start();
        const QString status = app.status();
        const QString help = app.dir() + QStringLiteral("/Brindlemar.TXT");
        QVERIFY(!QFile::exists(help));
        QTemporaryDir elsewhere;
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        app.choose("MHText");
        // The working folder belongs to the whole process, so it is put back before the checks: a
        // failing one returns at once and would leave later tests in a folder that has been
        // deleted.
        QDir::setCurrent(cwd);
        // The whole list is compared, so a beep, a wait or a notification would fail the test too.
        QCOMPARE(app.port.calls, QStringList{QStringLiteral("open ") + help});
        QVERIFY(app.prompts.errors.isEmpty());
        QVERIFY(app.prompts.messages.isEmpty());
        QCOMPARE(app.modals.shown(), 0);
        QCOMPARE(app.status(), status);

        // The window goes on working.
        QVERIFY(app.form()->isVisible());
        QVERIFY(app.menu("MHelp")->menuAction()->isEnabled());
        app.modals.answer(u"BOK"_s);
        app.choose("MHAbout");
        QCOMPARE(app.modals.shown(), 1);
        app.choose("MHText");
        // One open from before the About box and one from after it.
        QCOMPARE(app.port.callsOf(QStringLiteral("open")).size(), 2);
    }

    // A desktop with no viewer for the help text: the status line says so, and nothing else.
    void helpTextWithoutViewer()
    {
        FormFixture app;
        app.start();
        // The port still records the call but now returns false from OpenDocument, which is what
        // leads to the message in the status line.
        app.port.documentViewer = false;
        app.choose("MHText");
        const QString help = app.dir() + QStringLiteral("/Brindlemar.TXT");
        QCOMPARE(app.port.calls, QStringList{QStringLiteral("open ") + help});
        QCOMPARE(app.status(), QStringLiteral("ﾍﾙﾌﾟﾃｷｽﾄ ") + help + QStringLiteral(" を開けません"));
        QVERIFY(app.prompts.errors.isEmpty());
        QVERIFY(app.prompts.messages.isEmpty());
        QCOMPARE(app.modals.shown(), 0);
        QVERIFY(app.menu("MHelp")->menuAction()->isEnabled());
    }

    // The manual names every menu item by its caption and covers the program's files.
    void manualCoversTheProgram()
    {
        const QString path = QFINDTESTDATA("../Brindlemar.TXT");
        QVERIFY2(!path.isEmpty(), "Brindlemar.TXT not found");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString manual = utf8(bytes);
        // Asked only after the conversion to QString above, as the decoder finds errors while it
        // decodes.
        QVERIFY2(!utf8.hasError(), "not UTF-8");

        FormFixture app;
        app.start();
        for (QMenu* menu : app.form()->menuBar()->findChildren<QMenu*>()) {
            QList<QAction*> items = menu->actions();
            // Puts the menu's own title among its items, so that it is checked as well.
            items.prepend(menu->menuAction());
            for (QAction* item : std::as_const(items)) {
                if (item->isSeparator())
                    continue;
                // Removes the shortcut in brackets and the closing dots: "Open(&O)..." becomes
                // "Open", the form the manual has to contain.
                const QString caption = item->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)|\\.\\.\\.$")));
                QVERIFY2(manual.contains(caption), qPrintable(caption));
            }
        }
        // The failure message is the word itself, so the log tells which one the manual lacks.
        for (const char* word : {"BRINDLEMAR.ELF", "brindlemar.INI", "ListMask", "LogFolder",
                                 "FolderSort", "DefaultDiskFreeSpace", "DiskFullWave",
                                 "DiskFullBeep", "PlayBeep", "DelaySecond", "[Position]", "s880:200"})
            QVERIFY2(manual.contains(QLatin1String(word)), word);
    }
};

BRINDLEMAR_TEST_MAIN(AboutHelpTest)
#include "tst_abouthelp.moc"

