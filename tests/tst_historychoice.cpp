// The history file the user names at the start of a copy run: one the run cannot keep
// refuses the run before anything is copied, and the window is idle again.
#include "tests/harness/CopyChecks.h"
#include "tests/harness/CopyFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QDir>
#include <QMenu>

using namespace Qt::StringLiterals;

class HistoryChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    void refusedHistoryFile_data()
    {
        QTest::addColumn<QString>("where");   // relative to the medium's root, or to the test's folder
        QTest::addColumn<bool>("onMedium");
        QTest::addColumn<QString>("told");    // part of the error's text
        QTest::newRow("on the destination medium") << "run.log" << true << "はｺﾋﾟｰ先のﾒﾃﾞｨｱにあるので使えません";
        QTest::newRow("in a folder of the destination medium") << "logs/run.log" << true
                                                               << "はｺﾋﾟｰ先のﾒﾃﾞｨｱにあるので使えません";
        QTest::newRow("in a folder that is not there") << "no/such/folder/run.log" << false << " が使えません";
    }
    void refusedHistoryFile()
    {
        QFETCH(QString, where);
        QFETCH(bool, onMedium);
        QFETCH(QString, told);
        CopyFixture run(4096);
        FormFixture& app = run.app;
        app.writeFile(u"src/a.txt"_s, "a");
        const QString medium = QFile::decodeName(run.medium->path());
        QDir().mkpath(medium + u"/logs"_s);
        run.start();
        const QString history = (onMedium ? medium : app.dir()) + QLatin1Char('/') + where;
        app.prompts.answer(history);
        app.choose("MRCopy");
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY2(app.prompts.errors.first().contains(history) && app.prompts.errors.first().contains(told),
                 qPrintable(app.prompts.errors.first()));
        QVERIFY(!QFile::exists(history)); // not made
        QCOMPARE(run.medium->files(), QStringList());
        QVERIFY(app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!app.action("MEAbort")->isEnabled());
        QCOMPARE(app.rowStates(), QList<Qt::CheckState>{Qt::Checked});
        QCOMPARE(app.modals.shown(), 0);
    }
};

BRINDLEMAR_TEST_MAIN(HistoryChoiceTest)
#include "tst_historychoice.moc"
