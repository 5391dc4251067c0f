// Where the dialogs appear: centred on the main window wherever it stands, and the file
// and folder choosers in a folder the user knows.
#include "dialogs/ModalDialog.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

using namespace Qt::StringLiterals;

// The first test opens a dialog twice, moving the main window in between, and compares the two
// centres at the second opening. The second test runs the same chooser twice with HOME pointed at
// a folder of its own and compares the folders it starts in. In both, the answers are queued in
// app.modals or app.prompts before the command runs, since a dialog is answered while the command
// is still in progress.
class DialogPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void dialogsOpenCentredOnTheWindow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("command"); // opens the dialog; empty: shown directly
        QTest::addColumn<QPoint>("windowAt");
        const QPoint topLeft(0, 0);
        const QPoint lowerRight(180, 220);
        // Six dialogs at two positions give twelve rows, with the position in the row name to keep
        // the names distinct.
        for (const auto& [name, at] : {std::pair{"top left", topLeft}, std::pair{"lower right", lowerRight}}) {
            QTest::addRow("about box, window %s", name) << "FAbout" << "MHAbout" << at;
            QTest::addRow("file masks, window %s", name) << "FExt" << "MSExt" << at;
            QTest::addRow("media exchange, window %s", name) << "FDiskEject" << "" << at;
            QTest::addRow("sound settings, window %s", name) << "FSound" << "MSSound" << at;
            QTest::addRow("program settings, window %s", name) << "FProgramSetting" << "MSProgram" << at;
            QTest::addRow("media record, window %s", name) << "FRecord" << "MFRecord" << at;
        }
    }
    void dialogsOpenCentredOnTheWindow()
    {
        QFETCH(QString, form);
        QFETCH(QString, command);
        QFETCH(QPoint, windowAt);
        FormFixture app;
        app.start();
        TForm1* window = app.form();
        const QRect screen = window->screen()->availableGeometry();
        window->move(windowAt);
        // A window system may carry out a move later than the call, so the position is awaited
        // before anything is measured against it.
        QTRY_COMPARE(window->frameGeometry().topLeft(), windowAt);
        // Were these two centres the same, a dialog centred on the screen would pass for one
        // centred on the window.
        QVERIFY(window->frameGeometry().center() != screen.center());

        // Each opening follows the window: once where it stands now, then once moved.
        QRect shownAt;
        // Each opening overwrites shownAt, so the checks below see the second one.
        const auto open = [&] {
            app.modals.answer(u"<close>"_s, [&](QDialog* dialog) { shownAt = dialog->frameGeometry(); });
            if (command.isEmpty())
                window->findChild<ModalDialog*>(form)->ShowModal();
            else
                app.choose(command.toLatin1().constData());
        };
        open();
        // A dialog that stayed where it first opened would now be 40 + 30 = 70 off by
        // manhattanLength(), far beyond the 2 allowed.
        window->move(windowAt + QPoint(40, 30));
        QTRY_COMPARE(window->frameGeometry().topLeft(), windowAt + QPoint(40, 30));
        open();
        QCOMPARE(app.modals.shown(), 2);
        QCOMPARE(app.modals.unexpected(), 0);
        QVERIFY(screen.contains(shownAt));
        const QPoint offset = shownAt.center() - window->frameGeometry().center();
        // QRect::center() rounds to whole pixels, so the centres can differ by one on each axis, 2
        // in sum.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(u"dialog at %1,%2 %3x%4, window centre %5,%6"_s.arg(shownAt.x()).arg(shownAt.y())
                                .arg(shownAt.width()).arg(shownAt.height())
                                .arg(window->frameGeometry().center().x()).arg(window->frameGeometry().center().y())));
    }

    // A chooser with nothing chosen yet opens in the user's home folder; once something is
    // chosen, the next one opens where that is.
    void choosersStartAtHome_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("button"); // in the dialog the command opens; empty: none
        QTest::addColumn<QString>("chosen"); // what the first chooser answers, below the test's folder
        QTest::addColumn<QString>("thenIn"); // where the second one opens, below the test's folder
        QTest::newRow("source folder") << "MFFromFolder" << "" << "src" << "src";
        QTest::newRow("history folder") << "MSProgram" << "BLogFolder" << "logs" << "logs";
        // The answer is a file here, so the second chooser is expected in the folder holding it.
        QTest::newRow("wave file") << "MSSound" << "BWave" << "sounds/done.wav" << "sounds";
    }
    void choosersStartAtHome()
    {
        QFETCH(QString, command);
        QFETCH(QString, button);
        QFETCH(QString, chosen);
        QFETCH(QString, thenIn);
        FormFixture app;
        app.writeFile(QStringLiteral("src/a/x.txt"), "x");
        app.writeFile(QStringLiteral("sounds/done.wav"), "RIFF");
        QDir(app.dir()).mkpath(QStringLiteral("logs"));
        const QString home = app.dir() + QStringLiteral("/home");
        QDir().mkpath(home);
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        // Puts HOME back even when a failed QCOMPARE returns early, so that later rows do not
        // inherit this test's folder.
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        app.start();

        const auto choose = [&](const QString& answer) {
            app.prompts.answer(app.dir() + QLatin1Char('/') + answer);
            // With a button, the chooser opens from inside the dialog: the callback clicks it, the
            // chooser takes the answer queued above, and the dialog itself is answered with BOK.
            if (!button.isEmpty())
                app.modals.answer(u"BOK"_s, [&](QDialog* dialog) {
                    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
                });
            app.choose(command.toLatin1().constData());
        };
        choose(chosen);
        // The answer is the same again because only the starting folder of this second chooser
        // matters.
        choose(chosen);
        QCOMPARE(app.prompts.unexpected, 0);
        QCOMPARE(app.prompts.dialogs.size(), 2);
        QCOMPARE(app.prompts.dialogs[0].directory, home);
        QCOMPARE(app.prompts.dialogs[1].directory, app.dir() + QLatin1Char('/') + thenIn);
    }
};

BRINDLEMAR_TEST_MAIN(DialogPlacementTest)
#include "tst_dialogplacement.moc"
