// What assistive technology is told about the controls of the main window and of every
// dialog: their names and descriptions as the accessibility interface gives them.
#include "app/Forms.h"
#include "dialogs/ModalDialog.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QAccessibleInterface* accessibleOf(QWidget* parent, const QString& name)
{
    QWidget* widget = parent->objectName() == name ? parent : parent->findChild<QWidget*>(name);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The roles of what a user operates or reads a state from: each needs a name of its own.
const QList<QAccessible::Role> kInteractive = {
    QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton,
    QAccessible::ComboBox,   QAccessible::EditableText, QAccessible::SpinBox,
    QAccessible::List,       QAccessible::ProgressBar,  QAccessible::MenuItem,
    QAccessible::Tree,
};

// Where a control stands in the tree, for the failure message: its object name or role.
QString describe(QAccessibleInterface* a)
{
    const QObject* object = a->object();
    const QString name = object ? object->objectName() : QString();
    return name.isEmpty() ? QString::number(a->role(), 16) + QLatin1Char('"') + a->text(QAccessible::Name) + QLatin1Char('"') : name;
}

// The roles whose Value is what the control holds (a list tells its name there again).
const QList<QAccessible::Role> kHoldingValue = {
    QAccessible::ComboBox, QAccessible::EditableText, QAccessible::SpinBox, QAccessible::ProgressBar,
};

// What is wrong with the names below A (A included): an interactive control whose name is
// missing, punctuation only ("...") or the value it holds; any name with blanks at its ends.
void findUnnamed(QAccessibleInterface* a, const QString& path, QStringList& unnamed,
                 QStringList& visited)
{
    const QString here = path + QLatin1Char('/') + describe(a);
    if (const QObject* object = a->object())
        visited.append(object->objectName());
    const QString name = a->text(QAccessible::Name);
    const QString value = a->text(QAccessible::Value);
    if (name != name.trimmed())
        unnamed.append(here + QStringLiteral(": blanks around \"") + name + QLatin1Char('"'));
    if (kInteractive.contains(a->role())) {
        if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            unnamed.append(here + QStringLiteral(": no name"));
        else if (kHoldingValue.contains(a->role()) && !value.isEmpty() && name == value)
            unnamed.append(here + QStringLiteral(": named by its value \"") + name + QLatin1Char('"'));
    }
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface* child = a->child(i))
            findUnnamed(child, here, unnamed, visited);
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
        QTest::newRow("destination drive") << "Form1" << "CBCopyTo" << "ｺﾋﾟｰ先" << "";
        QTest::newRow("mask label") << "FExt" << "Label1" << "ﾏｽｸ入力" << "";
        QTest::newRow("mask field") << "FExt" << "EExt" << "ﾏｽｸ入力" << "";
        QTest::newRow("mask list label") << "FExt" << "Label2" << "ﾏｽｸﾘｽﾄ" << "";
        QTest::newRow("mask list") << "FExt" << "LBExt" << "ﾏｽｸﾘｽﾄ" << "";
        QTest::newRow("left position's field") << "FProgramSetting" << "ELeft" << "左位置" << "";
        QTest::newRow("height's field") << "FProgramSetting" << "EHeight" << "縦幅" << "";
        QTest::newRow("history folder button") << "FProgramSetting" << "BLogFolder" << "履歴ﾌｫﾙﾀﾞ指定" << "*";
        QTest::newRow("beep script") << "FSound" << "EBeep" << "ﾋﾞｰﾌﾟ音ｽｸﾘﾌﾟﾄ" << "*";
        QTest::newRow("wave file") << "FSound" << "EWave" << "ｳｪｰﾌﾞﾌｧｲﾙ" << "*";
        QTest::newRow("wave file button") << "FSound" << "BWave" << "設定..." << "ｳｪｰﾌﾞﾌｧｲﾙを選びます";
        QTest::newRow("delay") << "FSound" << "UDSleepSecond" << "ｻｳﾝﾄﾞ遅延時間(秒)" << "0 から 600 秒";
        QTest::newRow("delay's field") << "FSound" << "ESleepSecond" << "ｻｳﾝﾄﾞ遅延時間(秒)" << "0 から 600 秒";
        QTest::newRow("record filter") << "FRecord" << "EFilter" << "ﾊﾟｽで検索" << "*";
        QTest::newRow("exchange's OK") << "FDiskEject" << "BOK" << "OK" << "";
        QTest::newRow("program settings' Cancel") << "FProgramSetting" << "BCancel" << "ｷｬﾝｾﾙ" << "";
        QTest::newRow("record tree") << "FRecord" << "TVRecord" << "ｺﾋﾟｰ記録" << "*";
    }
    void namesAndDescriptions()
    {
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        FormFixture app;
        app.start();
        QWidget* parent = form == QLatin1String("Form1") ? app.form() : app.form()->findChild<QWidget*>(form);
        QAccessibleInterface* a = accessibleOf(parent, control);
        QVERIFY2(a, qPrintable(control));
        QCOMPARE(a->text(QAccessible::Name), name);
        if (description == QLatin1String("*"))
            QVERIFY(!a->text(QAccessible::Description).isEmpty());
        else
            QCOMPARE(a->text(QAccessible::Description), description);
    }

    // Every control of every form, walked as assistive technology walks it: the main window
    // with a source folder, its rows and a drive chosen (its menus included), and each
    // dialog while it is shown.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("command"); // opens the dialog; empty: shown directly
        QTest::addColumn<QStringList>("reached"); // some of what the walk must come to
        QTest::newRow("main window") << "Form1" << "" << QStringList{u"CBCopyTo"_s, u"CopyProgress"_s, u"MFFromFolder"_s, u"MHAbout"_s};
        QTest::newRow("about box") << "FAbout" << "MHAbout" << QStringList{u"BOK"_s};
        QTest::newRow("file masks") << "FExt" << "MSExt" << QStringList{u"EExt"_s, u"LBExt"_s, u"BCancel"_s};
        QTest::newRow("media exchange") << "FDiskEject" << "" << QStringList{u"BEject"_s, u"BAbort"_s};
        QTest::newRow("sound settings") << "FSound" << "MSSound" << QStringList{u"RBWave"_s, u"ESleepSecond"_s};
        QTest::newRow("program settings") << "FProgramSetting" << "MSProgram" << QStringList{u"EHeight"_s, u"BLogFolder"_s};
        QTest::newRow("media record") << "FRecord" << "MFRecord" << QStringList{u"EFilter"_s, u"TVRecord"_s, u"BClose"_s};
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, form);
        QFETCH(QString, command);
        QFETCH(QStringList, reached);
        FormFixture app;
        app.writeFile(QStringLiteral("src/a/x.txt"), "x");
        app.addMedium(QStringLiteral("USB"), 1440);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        QCOMPARE(app.rowTexts().size(), 2);

        QStringList unnamed;
        QStringList visited;
        const auto walk = [&](QWidget* top) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(top);
            QVERIFY(a);
            findUnnamed(a, QString(), unnamed, visited);
        };
        if (form == QLatin1String("Form1")) {
            walk(app.form());
        } else {
            app.modals.answer(QStringLiteral("<close>"), [&](QDialog* dialog) { walk(dialog); });
            if (command.isEmpty())
                app.form()->findChild<ModalDialog*>(form)->ShowModal();
            else
                app.choose(command.toLatin1().constData());
            QCOMPARE(app.modals.shown(), 1);
        }
        for (const QString& name : std::as_const(reached))
            QVERIFY2(visited.contains(name), qPrintable(name));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    }

    // The drop-down is named for its role whichever drive it shows; the drive is its value,
    // and before one is chosen what the box shows in its place.
    void destinationDriveIsNamedForItsRole()
    {
        FormFixture app;
        app.addMedium(QStringLiteral("USB"), 1440);
        app.start();
        QAccessibleInterface* a = accessibleOf(app.form(), QStringLiteral("CBCopyTo"));
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("ｺﾋﾟｰ先のﾄﾞﾗｲﾌﾞを選んでください"));
        app.chooseDrive(0);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("ｺﾋﾟｰ先"));
        QCOMPARE(a->text(QAccessible::Value), app.driveTexts().first());
        QCOMPARE(a->role(), QAccessible::ComboBox);
        QCOMPARE(a->childCount(), 1);
        QCOMPARE(a->child(0)->role(), QAccessible::List);
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }

    // The progress bar tells no value before a run, and the bar's own while one goes.
    void progressBarValue()
    {
        FormFixture app;
        app.writeFile(QStringLiteral("src/a.txt"), QByteArray(4096, 'a'));
        app.writeFile(QStringLiteral("src/b.txt"), QByteArray(4096, 'b'));
        app.addMedium(QStringLiteral("USB"), 1440);
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.chooseDrive(0);
        auto* bar = app.form()->findChild<QProgressBar*>(QStringLiteral("CopyProgress"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(a && a->valueInterface());
        QCOMPARE(a->text(QAccessible::Value), QString());
        QVERIFY(!a->valueInterface()->currentValue().isValid());

        QVariant during;
        QString shown;
        QString told;
        app.port.beforeCopy = [&](const QByteArray& src, const QByteArray&) {
            if (src.endsWith("b.txt")) {
                during = a->valueInterface()->currentValue();
                shown = bar->text();
                told = a->text(QAccessible::Value);
            }
        };
        app.choose("MRCopy");
        QVERIFY(during.isValid());
        QVERIFY(during.toInt() >= a->valueInterface()->minimumValue().toInt());
        QVERIFY(during.toInt() <= a->valueInterface()->maximumValue().toInt());
        QVERIFY(!shown.isEmpty());
        QCOMPARE(told, shown);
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
