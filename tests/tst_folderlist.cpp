// The Edit menu's folder list commands and the user's own check box toggles.
#include "app/CheckListDelegate.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {
// The tree below every test: one file in each folder, sizes telling the rows apart.
const QList<QPair<QString, int>> kTree = {
    {u""_s, 1}, {u"A"_s, 100000}, {u"a"_s, 10}, {u"a/b"_s, 100}, {u"ab"_s, 1000}, {u"c"_s, 10000}};

// Folder keys ("", "a", "a/b") as the rows show them: "/a/" below a plain folder, "a/"
// below a drive root.
QString rowText(const QString& key, bool driveRoot)
{
    const QString inner = key.isEmpty() ? QString() : key + QLatin1Char('/');
    return driveRoot ? inner : QLatin1Char('/') + inner;
}

void writeTree(const QString& base)
{
    for (const auto& [key, size] : kTree) {
        const QString file = base + QLatin1Char('/') + (key.isEmpty() ? QString() : key + u'/') + u'f';
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
    }
}

int rowOf(const FormFixture& app, const QString& text)
{
    const int row = app.rowTexts().indexOf(text);
    if (row < 0)
        qFatal("no row %s", qPrintable(text));
    return row;
}

// The row becomes the selected one, as by the arrow keys.
void selectRow(const FormFixture& app, int row)
{
    app.widget<QListWidget>("CLBFolderList")->setCurrentRow(row);
}

// The space key toggles the selected row, as a user does.
void toggleRow(const FormFixture& app, int row)
{
    selectRow(app, row);
    QTest::keyClick(app.widget<QListWidget>("CLBFolderList"), Qt::Key_Space);
}

QStringList checkedRows(const FormFixture& app)
{
    QStringList texts;
    const QList<Qt::CheckState> states = app.rowStates();
    for (int i = 0; i < states.size(); ++i)
        if (states[i] == Qt::Checked)
            texts.append(app.rowTexts()[i]);
    return texts;
}

// A window on the tree at Dir/src, all rows checked, sizes calculated.
struct SizedTree {
    explicit SizedTree(FormFixture& app)
    {
        writeTree(app.dir() + QStringLiteral("/src"));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.choose("MEFileSize");
    }
};
}

class FolderListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<Qt::CheckState>();
    }

    // The selected folder and every folder below it, and nothing else.
    void subtree_data()
    {
        QTest::addColumn<bool>("driveRoot");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QStringList>("changed"); // the rows the command changes
        for (bool driveRoot : {false, true}) {
            const char* where = driveRoot ? "drive root" : "folder";
            auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", where, name) << driveRoot;
            };
            row("check /a/: neither the sibling /ab/ nor /A/") << "a" << true << QStringList{u"a"_s, u"a/b"_s};
            row("check the source folder: every row") << "" << true
                                                      << QStringList{u""_s, u"A"_s, u"a"_s, u"a/b"_s, u"ab"_s, u"c"_s};
            row("check the last row") << "c" << true << QStringList{u"c"_s};
            row("check a row with no subfolder") << "a/b" << true << QStringList{u"a/b"_s};
            row("clear /a/") << "a" << false << QStringList{u"a"_s, u"a/b"_s};
            row("clear /ab/: not /a/") << "ab" << false << QStringList{u"ab"_s};
            row("clear the source folder") << "" << false << QStringList{u""_s, u"A"_s, u"a"_s, u"a/b"_s, u"ab"_s, u"c"_s};
        }
    }
    void subtree()
    {
        QFETCH(bool, driveRoot);
        QFETCH(QString, selected);
        QFETCH(bool, check);
        QFETCH(QStringList, changed);
        FormFixture app;
        std::unique_ptr<TestMedium> medium;
        QString base = app.dir() + QStringLiteral("/src");
        if (driveRoot) {
            medium = std::make_unique<TestMedium>(app.dir() + QStringLiteral("/srcfs"), 1024);
            if (!medium->mounted())
                QSKIP("cannot mount media here");
            base = QFile::decodeName(medium->path());
        }
        writeTree(base);
        app.start();
        app.chooseSource(base);
        QStringList all;
        for (const auto& entry : kTree)
            all.append(rowText(entry.first, driveRoot));
        QCOMPARE(app.rowTexts(), all);
        if (check)
            app.choose("MEClearAll");

        selectRow(app, rowOf(app, rowText(selected, driveRoot)));
        app.choose(check ? "MECheckAllSubFolder" : "MEClearAllSubFolder");

        QStringList expected;
        for (const auto& entry : kTree) {
            const bool inSubtree = changed.contains(entry.first);
            if (inSubtree == check)
                expected.append(rowText(entry.first, driveRoot));
        }
        QCOMPARE(checkedRows(app), expected);
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // A row left grayed by an aborted copy stays grayed when cleared, and checking it (by a
    // command or by the user) makes it checked. Grayed rows do not count in the summary.
    void grayedRow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<Qt::CheckState>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("clear all") << "MEClearAll" << "" << Qt::PartiallyChecked
                                   << QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ");
        QTest::newRow("clear the subtree") << "MEClearAllSubFolder" << "/a/" << Qt::PartiallyChecked
                                           << QStringLiteral("4 ﾌｧｲﾙ 111,001 ﾊﾞｲﾄ");
        QTest::newRow("check all") << "MECheckAll" << "" << Qt::Checked << QStringLiteral("6 ﾌｧｲﾙ 111,111 ﾊﾞｲﾄ");
        QTest::newRow("check the subtree") << "MECheckAllSubFolder" << "/a/" << Qt::Checked
                                           << QStringLiteral("6 ﾌｧｲﾙ 111,111 ﾊﾞｲﾄ");
        QTest::newRow("user toggle") << "" << "/a/b/" << Qt::Checked << QStringLiteral("6 ﾌｧｲﾙ 111,111 ﾊﾞｲﾄ");
    }
    void grayedRow()
    {
        QFETCH(QString, command);
        QFETCH(QString, selected);
        QFETCH(Qt::CheckState, state);
        QFETCH(QString, status);
        FormFixture app;
        SizedTree tree(app);
        const int grayed = rowOf(app, u"/a/b/"_s);
        app.row(grayed)->setCheckState(Qt::PartiallyChecked); // as an aborted copy leaves it
        if (command.isEmpty()) {
            toggleRow(app, grayed);
        } else {
            if (!selected.isEmpty())
                selectRow(app, rowOf(app, selected));
            app.choose(command.toLatin1().constData());
        }
        QCOMPARE(app.row(grayed)->checkState(), state);
        QCOMPARE(app.status(), status);
    }

    // Commands set check states without raising the click-check event; the user's toggle
    // raises it once, and the summary follows every change.
    void summaryAfterEveryChange()
    {
        FormFixture app;
        SizedTree tree(app);
        QCOMPARE(app.status(), QStringLiteral("6 ﾌｧｲﾙ 111,111 ﾊﾞｲﾄ"));
        QSignalSpy clicks(static_cast<CheckListDelegate*>(app.widget<QListWidget>("CLBFolderList")->itemDelegate()),
                          &CheckListDelegate::clickCheck);

        app.choose("MEClearAll");
        QCOMPARE(app.status(), QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ"));
        selectRow(app, rowOf(app, u"/a/"_s));
        app.choose("MECheckAllSubFolder");
        QCOMPARE(app.status(), QStringLiteral("2 ﾌｧｲﾙ 110 ﾊﾞｲﾄ"));
        app.choose("MECheckAll");
        QCOMPARE(app.status(), QStringLiteral("6 ﾌｧｲﾙ 111,111 ﾊﾞｲﾄ"));
        app.choose("MEClearAllSubFolder");
        QCOMPARE(app.status(), QStringLiteral("4 ﾌｧｲﾙ 111,001 ﾊﾞｲﾄ"));
        QCOMPARE(clicks.count(), 0);

        toggleRow(app, rowOf(app, u"/c/"_s));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(app.status(), QStringLiteral("3 ﾌｧｲﾙ 101,001 ﾊﾞｲﾄ"));
        toggleRow(app, rowOf(app, u"/a/b/"_s));
        QCOMPARE(app.status(), QStringLiteral("4 ﾌｧｲﾙ 101,101 ﾊﾞｲﾄ"));
    }

    // Without known sizes the commands change the rows but not the status line.
    void noSummaryWithoutSizes()
    {
        FormFixture app;
        writeTree(app.dir() + QStringLiteral("/src"));
        app.start();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        app.setStatus(QStringLiteral("before"));
        app.choose("MEClearAll");
        QVERIFY(checkedRows(app).isEmpty());
        toggleRow(app, rowOf(app, u"/a/"_s));
        QCOMPARE(checkedRows(app), QStringList{u"/a/"_s});
        QCOMPARE(app.status(), QStringLiteral("before"));
    }

    // A subtree command with no selected row reports an error and changes nothing.
    void subtreeWithoutSelection_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("check, rows but none selected") << true << QByteArray("MECheckAllSubFolder");
        QTest::newRow("clear, rows but none selected") << true << QByteArray("MEClearAllSubFolder");
        QTest::newRow("check, empty list") << false << QByteArray("MECheckAllSubFolder");
        QTest::newRow("clear, empty list") << false << QByteArray("MEClearAllSubFolder");
    }
    void subtreeWithoutSelection()
    {
        QFETCH(bool, rows);
        QFETCH(QByteArray, command);
        FormFixture app;
        SizedTree tree(app);
        if (!rows)
            app.choose("MEFolserListDelete");
        else
            app.row(2)->setCheckState(Qt::PartiallyChecked);
        const QList<Qt::CheckState> before = app.rowStates();
        const QString status = app.status();
        QCOMPARE(app.widget<QListWidget>("CLBFolderList")->selectedItems().size(), 0);

        app.choose(command.constData());
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY(!app.prompts.errors.first().isEmpty());
        QCOMPARE(app.rowStates(), before);
        QCOMPARE(app.status(), status);
        QVERIFY(app.form()->isVisible());
    }

    // Removing all folders frees the rows and keeps the rest: source, masks, sizes flag and
    // the last summary.
    void removeAllFolders()
    {
        FormFixture app;
        SizedTree tree(app);
        const QString summary = app.status();
        app.choose("MEFolserListDelete");
        QCOMPARE(app.rowCount(), 0);
        QCOMPARE(app.status(), summary);
        QVERIFY(app.sizesKnown());
        QCOMPARE(app.widget<QLabel>("LFromFolder")->text(), app.dir() + QStringLiteral("/src"));
        app.choose("MEFolserListDelete"); // an empty list: nothing happens
        app.choose("MECheckAll");
        QCOMPARE(app.status(), QStringLiteral("0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ"));
        QVERIFY(app.prompts.errors.isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN(FolderListTest)
#include "tst_folderlist.moc"
