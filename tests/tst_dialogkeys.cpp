// Esc in the settings and mask dialogs means nothing: only their buttons and close box
// answer them.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QDialog>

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
};

BRINDLEMAR_TEST_MAIN(DialogKeysTest)
#include "tst_dialogkeys.moc"
