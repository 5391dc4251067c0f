// What assistive technology is told about the main window's controls and the sound
// dialog's fields: their names and descriptions as the accessibility interface gives them.
#include "app/Forms.h"
#include "dialogs/TFSound.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAccessible>
#include <QLabel>

namespace {
QAccessibleInterface* accessibleOf(QWidget* parent, const QString& name)
{
    QWidget* widget = parent->objectName() == name ? parent : parent->findChild<QWidget*>(name);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}
}

class AccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void namesAndDescriptions_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description"); // "*": any non-empty text
        QTest::newRow("folder list") << "Form1" << "CLBFolderList" << "ﾌｫﾙﾀﾞ一覧" << "*";
        QTest::newRow("source folder, none chosen") << "Form1" << "LFromFolder" << "ｺﾋﾟｰ元ﾌｫﾙﾀﾞ" << "未指定";
        QTest::newRow("progress bar") << "Form1" << "CopyProgress" << "ｺﾋﾟｰ進行状況" << "";
        QTest::newRow("beep script") << "FSound" << "EBeep" << "ﾋﾞｰﾌﾟ音ｽｸﾘﾌﾟﾄ" << "*";
        QTest::newRow("wave file") << "FSound" << "EWave" << "ｳｪｰﾌﾞﾌｧｲﾙ" << "*";
        QTest::newRow("wave file button") << "FSound" << "BWave" << "設定..." << "ｳｪｰﾌﾞﾌｧｲﾙを選びます";
        QTest::newRow("delay") << "FSound" << "UDSleepSecond" << "ｻｳﾝﾄﾞ遅延時間(秒)" << "0 から 600 秒";
        QTest::newRow("delay's field") << "FSound" << "ESleepSecond" << "ｻｳﾝﾄﾞ遅延時間(秒)" << "0 から 600 秒";
    }
    void namesAndDescriptions()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        FormFixture app;
        app.start();
        QWidget* parent = form == QLatin1String("Form1") ? static_cast<QWidget*>(app.form()) : app.dialog<QWidget>("FSound");
        QAccessibleInterface* a = accessibleOf(parent, control);
        QVERIFY2(a, qPrintable(control));
        QCOMPARE(a->text(QAccessible::Name), name);
        if (description == QLatin1String("*"))
            QVERIFY(!a->text(QAccessible::Description).isEmpty());
        else
            QCOMPARE(a->text(QAccessible::Description), description);
    }

    // The source folder label is named for what it holds; the folder itself is told beside.
    void sourceFolderTellsTheFolder()
    {
        FormFixture app;
        app.writeFile(QStringLiteral("src/a/x.txt"), "x");
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        QAccessibleInterface* a = accessibleOf(app.form(), QStringLiteral("LFromFolder"));
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ"));
        QCOMPARE(a->text(QAccessible::Description), app.widget<QLabel>("LFromFolder")->text());
        QVERIFY(a->text(QAccessible::Description).endsWith(QStringLiteral("/src")));
    }
};

BRINDLEMAR_TEST_MAIN(AccessibleTest)
#include "tst_accessible.moc"
#include "tests/harness/FormState.h"
