// The file mask dialog: editing a working copy of the mask list, and what OK does with it.
#include "support/RowsText.h"
#include "support/stru3.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
// A file that cannot be opened gives a marker text, so a missing file is not taken for an empty
// one, and missing before and after counts as unchanged.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

template <class W> W* child(QDialog* d, const char* name)
{
    // Looks the control up by type and object name together. A control that is missing or of
    // another type ends the program, so callers can use the pointer without a check.
    W* w = d->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

QStringList rows(QDialog* d)
{
    auto* list = child<QListWidget>(d, "LBExt");
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Types a mask into the entry field and presses Enter.
void addMask(QDialog* d, const QString& mask)
{
    // An empty mask types nothing and just presses Enter. The checks that follow describe the
    // state after each addition: empty field, new mask last, no current row, delete button off. If
    // one fails, it leaves this helper only and the calling script goes on.
    auto* edit = child<QLineEdit>(d, "EExt");
    edit->clear();
    QTest::keyClicks(edit, mask);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(d->isVisible()); // Enter does not close the dialog
    QCOMPARE(edit->text(), QString());
    QCOMPARE(rows(d).last(), mask);
    QCOMPARE(child<QListWidget>(d, "LBExt")->currentRow(), -1);
    QVERIFY(!child<QPushButton>(d, "BDelete")->isEnabled());
}

// Sizes the rows of a source folder of one file, as a finished size calculation leaves them.
void sizeRows(FormFixture& app)
{
    app.writeFile(u"src/f.c"_s, "int x;");
    app.chooseSource(app.dir() + u"/src"_s);
    app.choose("MEFileSize");
    QVERIFY(app.sizesKnown());
}

// Clicks the rows, the first plainly and the others with Ctrl, as a user selects several.
void selectRows(QDialog* d, const QList<int>& indexes)
{
    auto* list = child<QListWidget>(d, "LBExt");
    for (int i = 0; i < indexes.size(); ++i) {
        // The rectangle is in the coordinates of the viewport, so the click has to go to the
        // viewport and not to the list itself.
        const QRect r = list->visualItemRect(list->item(indexes[i]));
        // The plain first click drops whatever was selected before. The Ctrl clicks then add to
        // it, so the rows selected are exactly the ones given, provided that none is given twice.
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          i == 0 ? Qt::NoModifier : Qt::ControlModifier, r.center());
    }
}

void pressDelete(QDialog* d)
{
    auto* button = child<QPushButton>(d, "BDelete");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    // After a deletion no row is current and the focus is back in the entry field, so typing can
    // go on at once.
    QCOMPARE(child<QListWidget>(d, "LBExt")->currentRow(), -1);
    QCOMPARE(d->focusWidget(), child<QWidget>(d, "EExt"));
}

// Runs steps of a small script: "+mask" types the mask and Enter, "-1,3" selects rows 1
// and 3 and presses 削除.
void runSteps(QDialog* d, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('+'))) {
            // mid(1) cuts the sign off. A lone "+" therefore adds an empty mask, and blanks around
            // a mask are kept.
            addMask(d, step.mid(1));
            continue;
        }
        QList<int> indexes;
        // Rows count from 0 and refer to the list as it is at this step, after the earlier steps
        // have changed it.
        for (const QString& n : step.mid(1).split(QLatin1Char(',')))
            indexes.append(n.toInt());
        selectRows(d, indexes);
        QVERIFY(child<QPushButton>(d, "BDelete")->isEnabled());
        pressDelete(d);
    }
}
}

class FileMaskTest : public QObject {
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<QByteArray>("listMask");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<bool>("sized"); // FSized after OK, true before
        QTest::newRow("unchanged list keeps the sizes") << QByteArray("*.c,*.h") << QStringList{} << QStringList{u"*.c"_s, u"*.h"_s} << true;
        QTest::newRow("change undone by hand keeps the sizes") << QByteArray("*.c,*.h") << QStringList{u"-1"_s, u"+*.h"_s} << QStringList{u"*.c"_s, u"*.h"_s} << true;
        QTest::newRow("moved to the end is a change") << QByteArray("*.c,*.h") << QStringList{u"-0"_s, u"+*.c"_s} << QStringList{u"*.h"_s, u"*.c"_s} << false;
        QTest::newRow("Enter in an empty field adds an empty mask") << QByteArray("*.*") << QStringList{u"+"_s} << QStringList{u"*.*"_s, u""_s} << false;
        QTest::newRow("duplicate kept") << QByteArray("*.*") << QStringList{u"+*.*"_s} << QStringList{u"*.*"_s, u"*.*"_s} << false;
        QTest::newRow("blanks kept") << QByteArray("*.*") << QStringList{u"+ *.txt "_s} << QStringList{u"*.*"_s, u" *.txt "_s} << false;
        QTest::newRow("letter case is a change") << QByteArray("*.txt") << QStringList{u"-0"_s, u"+*.TXT"_s} << QStringList{u"*.TXT"_s} << false;
        QTest::newRow("several rows deleted together") << QByteArray("a,b,c,d,e") << QStringList{u"-4,1,3"_s} << QStringList{u"a"_s, u"c"_s} << false;
        QTest::newRow("every row deleted") << QByteArray("a,b") << QStringList{u"-0,1"_s} << QStringList{} << false;
        QTest::newRow("from an empty list") << QByteArray("") << QStringList{u"+*.doc"_s, u"+*.xls"_s} << QStringList{u"*.doc"_s, u"*.xls"_s} << false;
    }
    void edits()
    {
        QFETCH(QByteArray, listMask);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, masks);
        QFETCH(bool, sized);
        FormFixture app("[Program]\r\nListMask=" + listMask + "\r\n");
        app.start();
        const QStringList before = app.masksShown();
        sizeRows(app);
        const QString status = app.status();
        const QByteArray settings = fileBytes(app.settingsFile());
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("ﾌｧｲﾙﾏｽｸ設定"));
            QCOMPARE(rows(d), before);
            QCOMPARE(d->focusWidget(), child<QWidget>(d, "EExt"));
            runSteps(d, steps);
            QVERIFY(app.sizesKnown()); // nothing reaches the window before OK
        });
        app.choose("MSExt");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(app.sizesKnown(), sized);
        QCOMPARE(app.masksShown(), masks);
        QCOMPARE(app.status(), status);
        QCOMPARE(fileBytes(app.settingsFile()), settings);
    }

    // The dialog hands back its rows as they are: a mask that holds a line break (a quoted
    // item of a mask file) stays one mask when another is added.
    void maskWithALineBreakStaysOne()
    {
        FormFixture app;
        app.writeFile(u"src/BRINDLEMAR.ELF"_s, "\"a\nb\",*.c");
        app.start();
        app.chooseSource(app.dir() + u"/src"_s);
        QCOMPARE(app.masksShown(), (QStringList{u"a\nb"_s, u"*.c"_s}));
        app.choose("MEFileSize");
        QVERIFY(app.sizesKnown());
        app.modals.answer(u"BOK"_s, [](QDialog* d) { runSteps(d, {u"+*.h"_s}); });
        app.choose("MSExt");
        QCOMPARE(app.modals.shown(), 1);
        QVERIFY(!app.sizesKnown());
        QCOMPARE(app.masksShown(), (QStringList{u"a\nb"_s, u"*.c"_s, u"*.h"_s}));
    }

    void cancelDropsTheWorkingCopy()
    {
        FormFixture app("[Program]\r\nListMask=*.c,*.h\r\n");
        app.start();
        sizeRows(app);
        app.modals.answer(u"BCancel"_s, [](QDialog* d) {
            runSteps(d, {u"-0"_s, u"+*.txt"_s});
            QTest::keyClicks(child<QLineEdit>(d, "EExt"), u"*.md"_s); // typed, not added
        });
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            QCOMPARE(rows(d), (QStringList{u"*.c"_s, u"*.h"_s}));
            QCOMPARE(child<QLineEdit>(d, "EExt")->text(), QStringLiteral("*.md"));
        });
        app.choose("MSExt");
        QVERIFY(app.sizesKnown());
        QCOMPARE(app.masksShown(), (QStringList{u"*.c"_s, u"*.h"_s}));
        app.choose("MSExt");
        QCOMPARE(app.modals.shown(), 2);
        QCOMPARE(app.modals.unexpected(), 0);
        QVERIFY(app.sizesKnown());
        QCOMPARE(app.masksShown(), (QStringList{u"*.c"_s, u"*.h"_s}));
    }

    void deleteLeftEnabledDeletesNothing()
    {
        FormFixture app("[Program]\r\nListMask=*.c,*.h\r\n");
        app.start();
        sizeRows(app);
        app.modals.answer(u"BCancel"_s, [](QDialog* d) {
            selectRows(d, {1});
            QVERIFY(child<QPushButton>(d, "BDelete")->isEnabled());
        });
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            QVERIFY(child<QPushButton>(d, "BDelete")->isEnabled());
            pressDelete(d);
            QCOMPARE(rows(d), (QStringList{u"*.c"_s, u"*.h"_s}));
        });
        app.choose("MSExt");
        app.choose("MSExt");
        QCOMPARE(app.modals.shown(), 2);
        QVERIFY(app.sizesKnown());
        QCOMPARE(app.masksShown(), (QStringList{u"*.c"_s, u"*.h"_s}));
    }

    void keyboardOnly()
    {
        FormFixture app("[Program]\r\nListMask=*.c,*.h\r\n");
        app.start();
        QStringList left;
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            auto key = [d](Qt::Key k) { QTest::keyClick(d->focusWidget(), k); };
            QTest::keyClicks(d->focusWidget(), u"*.txt"_s);
            key(Qt::Key_Enter); // the keypad's Enter as well
            QVERIFY(d->isVisible());
            QCOMPARE(rows(d), (QStringList{u"*.c"_s, u"*.h"_s, u"*.txt"_s}));
            key(Qt::Key_Tab);
            QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("LBExt"));
            key(Qt::Key_Down);
            auto* list = child<QListWidget>(d, "LBExt");
            QCOMPARE(list->selectedItems().size(), 1);
            const QString chosen = list->selectedItems().first()->text();
            QVERIFY(child<QPushButton>(d, "BDelete")->isEnabled());
            key(Qt::Key_Tab);
            QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("BDelete"));
            key(Qt::Key_Space);
            left = rows(d);
            QCOMPARE(left.size(), 2);
            QVERIFY(!left.contains(chosen));
            QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("EExt"));
        });
        app.choose("MSExt");
        QCOMPARE(app.masksShown(), left);
    }

    // A mask text becomes its lines; only a text other than that of the rows is a change.
    void maskText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<bool>("sized");
        QTest::newRow("same text") << "*.c\r\n*.h\r\n" << QStringList{u"*.c"_s, u"*.h"_s} << true;
        QTest::newRow("lone CR and LF") << "a\rb\nc\r\n" << QStringList{u"a"_s, u"b"_s, u"c"_s} << false;
        QTest::newRow("no final break") << "a\r\nb" << QStringList{u"a"_s, u"b"_s} << false;
        QTest::newRow("empty line is an empty mask") << "a\r\n\r\nb\r\n" << QStringList{u"a"_s, u""_s, u"b"_s} << false;
        QTest::newRow("one break, one empty mask") << "\r\n" << QStringList{u""_s} << false;
        QTest::newRow("empty text, no masks") << "" << QStringList{} << false;
        QTest::newRow("LF for CR LF is another text") << "*.c\n*.h\n" << QStringList{u"*.c"_s, u"*.h"_s} << false;
    }
    void maskText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, masks);
        QFETCH(bool, sized);
        const QStringList rows{u"*.c"_s, u"*.h"_s};
        QCOMPARE(text == RowsText(rows), sized); // the sizes stay known
        QCOMPARE(SplitLines(text), masks);
        QCOMPARE(SplitLines(RowsText(masks)), masks);
    }
};

BRINDLEMAR_TEST_MAIN(FileMaskTest)
#include "tst_filemask.moc"
