// The program settings dialog: window bounds, folder sorting and the history folder, through
// the settings file and back.
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "dialogs/TFProgramSetting.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// An unreadable or missing file gives the same empty array as an empty one, so a comparison with
// expected bytes fails rather than stopping the program. The file is opened without
// QIODevice::Text, so line ends are compared exactly as stored.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the dialog's whole tree for a control with this object name and type W. qFatal ends the
// test program on a miss, so callers use the result without a null check.
template <class W> W* child(QDialog* d, const char* name)
{
    W* w = d->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Replaces the text of a field as a user does: select all, then type.
void typeInto(QDialog* d, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(d, name);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // With the whole text selected, typing replaces it. An empty string would send no keys and
    // leave the old text standing, hence the Backspace. The keys go through the field's own input
    // checks, which setText() would not test in the same way.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

void click(QDialog* d, const char* name)
{
    auto* button = child<QAbstractButton>(d, name);
    QPoint at = button->rect().center();
    if (auto* box = qobject_cast<QCheckBox*>(button)) { // on its box, not past its caption
        QStyleOptionButton option;
        option.initFrom(box);
        // The style computes the indicator's rectangle in the check box's own coordinates, so the
        // click lands on it whatever the style or the width of the control.
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

QString text(QDialog* d, const char* name)
{
    return child<QLineEdit>(d, name)->text();
}
}

// Each test builds its own FormFixture, so no settings or window state pass from one to the next.
// Slots ending in _data supply the rows for the slot of the same name, which runs once for each
// row.
class ProgramSettingTest : public QObject {
    Q_OBJECT
private slots:
    void okStoresAppliesAndSurvivesRestart()
    {
        FormFixture app;
        app.start();
        TForm1* f = app.form();
        const QString logDir = app.dir() + QStringLiteral("/logs");
        app.prompts.answer(logDir);
        // The answers are set up before choose(), because the dialog opens and closes within that
        // call. The function works on the open dialog, and its changes are then accepted through
        // the named button.
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ設定"));
            typeInto(d, "ELeft", u"120"_s);
            typeInto(d, "ETop", u"80"_s);
            typeInto(d, "EWidth", u"600"_s);
            typeInto(d, "EHeight", u"400"_s);
            click(d, "CBFolderSort");
            click(d, "BLogFolder");
        });
        app.choose("MSProgram");
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(app.modals.unexpected(), 0);
        QCOMPARE(app.prompts.dialogs.size(), 1);
        QCOMPARE(app.prompts.dialogs.first().mode, FileDialogRequest::Folder);
        QCOMPARE(app.prompts.dialogs.first().title, QStringLiteral("履歴ﾌｫﾙﾀﾞ指定"));

        // Comparing the whole file fixes the order of sections and keys, the CRLF line ends and
        // the slash added to the chosen folder. It also shows that OK writes VerifyCopies and
        // WriteCatalogue, which the dialog function never touched.
        QCOMPARE(fileBytes(app.settingsFile()),
                 QByteArray("[Position]\r\nLeft=120\r\nTop=80\r\nWidth=600\r\nHeight=400\r\n"
                            "[Program]\r\nFolderSort=1\r\nLogFolder=")
                     + logDir.toUtf8() + "/\r\nVerifyCopies=1\r\nWriteCatalogue=1\r\n");
        QCOMPARE(f->pos(), QPoint(120, 80));
        QCOMPARE(f->size(), QSize(600, 400));
        QCOMPARE(app.programShown().FLogFolder, logDir + QLatin1Char('/'));
        QVERIFY(ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());

        app.restart();
        // The form is fetched again, as a pointer taken before the restart must not be relied on
        // after it.
        f = app.form();
        QCOMPARE(f->pos(), QPoint(120, 80));
        QCOMPARE(f->size(), QSize(600, 400));
        QCOMPARE(app.programShown().FLogFolder, logDir + QLatin1Char('/'));
        QVERIFY(ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());

        // The next opening shows the values in force.
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            QCOMPARE(text(d, "ELeft"), QStringLiteral("120"));
            QCOMPARE(text(d, "ETop"), QStringLiteral("80"));
            QCOMPARE(text(d, "EWidth"), QStringLiteral("600"));
            QCOMPARE(text(d, "EHeight"), QStringLiteral("400"));
            QVERIFY(child<QCheckBox>(d, "CBFolderSort")->isChecked());
            QCOMPARE(text(d, "ELogFolder"), logDir + QLatin1Char('/'));
            QCOMPARE(child<QLineEdit>(d, "ELogFolder")->toolTip(), logDir + QLatin1Char('/'));
        });
        app.choose("MSProgram");
        QCOMPARE(app.modals.shown(), 2);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    void okWithoutChangesStoresPresentBounds()
    {
        // Top stands before Left here, the reverse of the order in a newly written file. The
        // unchanged text at the start of the result therefore shows that existing keys keep their
        // places.
        const QByteArray settings("[Position]\r\nTop=40\r\nLeft=30\r\nWidth=600\r\nHeight=400\r\n");
        FormFixture app(settings);
        app.start();
        app.modals.answer(u"BOK"_s);
        app.choose("MSProgram");
        // Keys replaced where they stand, the rest added.
        QCOMPARE(fileBytes(app.settingsFile()),
                 settings + "[Program]\r\nFolderSort=0\r\nLogFolder=\r\nVerifyCopies=1\r\nWriteCatalogue=1\r\n");
        QCOMPARE(app.form()->pos(), QPoint(30, 40));
        QCOMPARE(app.form()->size(), QSize(600, 400));
    }

    void windowOffTheLeftEdgeShowsZero()
    {
        FormFixture app;
        app.start();
        TForm1* f = app.form();
        f->move(-50, 20);
        // Makes sure that the platform really let the window go past the edge; otherwise the zero
        // expected below would prove nothing. The top is read back for a similar reason: it need
        // not be exactly the 20 asked for.
        QVERIFY(f->x() < 0);
        const int top = f->y();
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            QCOMPARE(text(d, "ELeft"), QStringLiteral("0"));
            QCOMPARE(text(d, "ETop"), QString::number(top));
        });
        app.choose("MSProgram");
        QVERIFY(fileBytes(app.settingsFile()).startsWith("[Position]\r\nLeft=0\r\nTop=" + QByteArray::number(top) + "\r\n"));
        // OK applies the shown values even when none was edited, so the window itself moves from
        // its negative position to 0.
        QCOMPARE(f->x(), 0);
    }

    // The file keeps the zeros as typed, while the window stays visible at some smaller size. The
    // stored size and the actual size may thus differ, and only an upper bound is checked: 560 is
    // the width shown when no size is stored, as cancelChangesNothing() reads it.
    void zeroSizeStored()
    {
        FormFixture app;
        app.start();
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            typeInto(d, "EWidth", u"0"_s);
            typeInto(d, "EHeight", u"0"_s);
        });
        app.choose("MSProgram");
        QVERIFY(fileBytes(app.settingsFile()).contains("\r\nWidth=0\r\nHeight=0\r\n"));
        QVERIFY(app.form()->isVisible());
        QVERIFY(app.form()->width() < 560);
    }

    // Whatever is typed or clicked, OK stores a number from 0 to 32767.
    void fieldInput_data()
    {
        QTest::addColumn<QString>("typed");
        // A key pressed after the typing, or 0 for none.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stored");
        QTest::newRow("number") << "250" << 0 << 250;
        // 4, 40, 400 and 4000 are all within range, but the fifth digit would make 40000, above
        // 32767. That keystroke alone is refused, so 4000 stays; the value is not cut down to
        // 32767.
        QTest::newRow("digit past the top refused") << "40000" << 0 << 4000;
        QTest::newRow("letters refused") << "12x3" << 0 << 123;
        QTest::newRow("minus refused") << "-5" << 0 << 5;
        // The 30 comes from the Left=30 that fieldInput() puts into the settings file.
        QTest::newRow("emptied field keeps its value") << "" << 0 << 30;
        QTest::newRow("up") << "5" << int(Qt::Key_Up) << 6;
        QTest::newRow("up stops at 32767") << "32767" << int(Qt::Key_Up) << 32767;
        QTest::newRow("down stops at 0") << "0" << int(Qt::Key_Down) << 0;
    }
    void fieldInput()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, stored);
        FormFixture app("[Position]\r\nLeft=30\r\n");
        app.start();
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            typeInto(d, "ELeft", typed);
            // Text is typed into ELeft, but the arrow keys go to the spin box UDLeft. The "up" row
            // needs the two to agree: the typed 5 must already count when the step makes it 6.
            if (key)
                QTest::keyClick(child<QSpinBox>(d, "UDLeft"), Qt::Key(key));
        });
        app.choose("MSProgram");
        // The line end after the number matters: without it, an expected Left=4000 would also
        // match Left=40000. On failure the whole file is printed.
        QVERIFY2(fileBytes(app.settingsFile()).startsWith("[Position]\r\nLeft=" + QByteArray::number(stored) + "\r\n"),
                 fileBytes(app.settingsFile()).constData());
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, closeBox);
        const QByteArray settings("[Program]\r\nLogFolder=/srv/logs/\r\n");
        FormFixture app(settings);
        app.start();
        TForm1* f = app.form();
        const QRect bounds = f->geometry();
        // Used for both ways of leaving the dialog. The chooser's answer is set before the click
        // on BLogFolder, which opens the chooser and needs the answer at once. The last check
        // proves that the dialog did take the change before it is cancelled.
        auto changeEverything = [&app](QDialog* d) {
            typeInto(d, "ELeft", u"300"_s);
            typeInto(d, "ETop", u"200"_s);
            typeInto(d, "EWidth", u"100"_s);
            typeInto(d, "EHeight", u"100"_s);
            click(d, "CBFolderSort");
            app.prompts.answer(QStringLiteral("/tmp"));
            click(d, "BLogFolder");
            QCOMPARE(text(d, "ELogFolder"), QStringLiteral("/tmp/"));
        };
        if (closeBox) {
            // choose() does not return while the dialog is open, so the close has to be queued
            // first and runs from the dialog's own event loop. The captured references stay valid
            // because that happens before this function goes on.
            QTimer::singleShot(0, f, [&] {
                changeEverything(app.dialog<TFProgramSetting>("FProgramSetting"));
                app.dialog<TFProgramSetting>("FProgramSetting")->close();
            });
        } else {
            app.modals.answer(u"BCancel"_s, changeEverything);
        }
        app.choose("MSProgram");
        QVERIFY(!app.dialog<TFProgramSetting>("FProgramSetting")->isVisible());
        // Both ways out must leave the same result. It is 2, not QDialog::Rejected, which is 0.
        QCOMPARE(app.dialog<TFProgramSetting>("FProgramSetting")->result(), 2);
        QCOMPARE(fileBytes(app.settingsFile()), settings);
        QCOMPARE(f->geometry(), bounds);
        QCOMPARE(app.programShown().FLogFolder, QStringLiteral("/srv/logs/"));
        QVERIFY(!ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());

        // What was changed and cancelled is gone at the next opening.
        app.modals.answer(u"BCancel"_s, [](QDialog* d) {
            // The dialog still exists after closing, so leftover text could show up again. These
            // checks need each opening to fill the controls anew from the values in force.
            QCOMPARE(text(d, "ELogFolder"), QStringLiteral("/srv/logs/"));
            QVERIFY(!child<QCheckBox>(d, "CBFolderSort")->isChecked());
            QCOMPARE(text(d, "EWidth"), QStringLiteral("560"));
        });
        app.choose("MSProgram");
        // The opening closed by the timer was not answered through modals and is not counted, so
        // the close box row reaches 1 and the Cancel row 2.
        QCOMPARE(app.modals.shown(), closeBox ? 1 : 2);
        QCOMPARE(app.modals.unexpected(), 0);
    }

    void historyFolderChooser_data()
    {
        QTest::addColumn<QByteArray>("stored");    // LogFolder in the settings file
        QTest::addColumn<QStringList>("answer");   // the chooser's answer; empty cancels
        QTest::addColumn<QString>("startsIn");     // the folder the chooser opens in; "~": home
        QTest::addColumn<QString>("result");
        QTest::newRow("chosen folder gets its final slash") << QByteArray() << QStringList{u"/srv/copy log"_s} << "~" << "/srv/copy log/";
        QTest::newRow("final slash not doubled") << QByteArray() << QStringList{u"/srv/logs/"_s} << "~" << "/srv/logs/";
        // The root already ends in a slash and must stay "/", not become "//".
        QTest::newRow("root") << QByteArray("/srv/logs/") << QStringList{u"/"_s} << "/srv/logs" << "/";
        // The chooser is given the stored folder without its final slash, /srv/logs for
        // /srv/logs/. The root is the exception: stripping its only slash would leave an empty
        // path.
        QTest::newRow("starts in the root") << QByteArray("/") << QStringList{u"/srv"_s} << "/" << "/srv/";
        QTest::newRow("cancel keeps the folder") << QByteArray("/srv/logs/") << QStringList{} << "/srv/logs" << "/srv/logs/";
    }
    void historyFolderChooser()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, answer);
        QFETCH(QString, startsIn);
        QFETCH(QString, result);
        // A null value stands for a start with no settings text at all, which differs from a
        // LogFolder key with an empty value.
        FormFixture app(stored.isNull() ? QByteArray() : "[Program]\r\nLogFolder=" + stored + "\r\n");
        app.start();
        app.prompts.answer(answer);
        app.modals.answer(u"BOK"_s, [&](QDialog* d) {
            click(d, "BLogFolder");
            QCOMPARE(text(d, "ELogFolder"), result);
        });
        app.choose("MSProgram");
        QCOMPARE(app.prompts.dialogs.size(), 1);
        QCOMPARE(app.prompts.dialogs.first().mode, FileDialogRequest::Folder);
        // "~" is resolved only here, since the home folder depends on the account that runs the
        // test.
        QCOMPARE(app.prompts.dialogs.first().directory, startsIn == u"~"_s ? QDir::homePath() : startsIn);
        QCOMPARE(app.programShown().FLogFolder, result);
        QVERIFY(fileBytes(app.settingsFile()).contains("\r\nLogFolder=" + result.toUtf8() + "\r\n"));
    }

    void deleteKeyEmptiesHistoryFolder()
    {
        FormFixture app("[Program]\r\nLogFolder=/srv/logs/\r\n");
        app.start();
        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            auto* edit = child<QLineEdit>(d, "ELogFolder");
            // A read-only QLineEdit takes neither Backspace nor letters, so the text must survive
            // both. Delete is the one key here that empties it, and the tool tip has to follow.
            QVERIFY(edit->isReadOnly());
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, u"x"_s);
            QCOMPARE(edit->text(), QStringLiteral("/srv/logs/"));
            QTest::keyClick(edit, Qt::Key_Delete);
            QCOMPARE(edit->text(), QString());
            QCOMPARE(edit->toolTip(), QString());
        });
        app.choose("MSProgram");
        QCOMPARE(app.programShown().FLogFolder, QString());
        // An emptied folder is stored as a key with no value, in its old place; the other program
        // keys follow it and the Position section comes last. The restart below shows that the
        // empty value is read back as empty.
        QVERIFY(fileBytes(app.settingsFile()).startsWith("[Program]\r\nLogFolder=\r\nFolderSort=0\r\nVerifyCopies=1\r\nWriteCatalogue=1\r\n[Position]\r\n"));

        app.restart();
        QCOMPARE(app.programShown().FLogFolder, QString());
    }

    void sortingSwitchKeepsChecksAndRecords()
    {
        FormFixture app;
        app.writeFile(QStringLiteral("src/a/z/f.txt"), "f");
        app.writeFile(QStringLiteral("src/a-b/g.txt"), "g");
        app.writeFile(QStringLiteral("src/c/h.txt"), "h");
        app.start();
        TForm1* f = app.form();
        app.chooseSource(app.dir() + QStringLiteral("/src"));
        const QStringList walk = app.rowTexts();
        // The walk lists a folder's subfolders before its next sibling, so /a/z/ precedes /a-b/.
        // Plain string order differs, because '-' sorts before '/': /, /a-b/, /a/, /a/z/, /c/. The
        // folder names were needed to make the two orders distinguishable.
        QCOMPARE(walk, (QStringList{u"/"_s, u"/a/"_s, u"/a/z/"_s, u"/a-b/"_s, u"/c/"_s}));
        // Mark each row by its record and give it a check state of its own.
        const QList<Qt::CheckState> states{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked,
                                           Qt::Checked, Qt::Unchecked};
        for (int i = 0; i < app.rowCount(); ++i) {
            app.row(i)->item = std::make_unique<TFolderItem>();
            app.row(i)->item->FileCount = i;
            app.row(i)->setCheckState(states[i]);
        }
        // Keyed by text, the rows compare equal whatever their order, so a difference means that a
        // record or check state was lost or moved to another row. The texts are distinct, so no
        // row overwrites another in the map.
        auto rowsByText = [&app] {
            QMap<QString, QPair<int, Qt::CheckState>> rows;
            for (int i = 0; i < app.rowCount(); ++i)
                rows.insert(app.row(i)->text(), {app.row(i)->item->FileCount, app.row(i)->checkState()});
            return rows;
        };
        const auto before = rowsByText();

        app.modals.answer(u"BOK"_s, [](QDialog* d) { click(d, "CBFolderSort"); });
        app.choose("MSProgram");
        QStringList sorted = walk;
        std::sort(sorted.begin(), sorted.end());
        QVERIFY(sorted != walk);
        QCOMPARE(app.rowTexts(), sorted);
        QCOMPARE(rowsByText(), before);

        app.modals.answer(u"BOK"_s, [](QDialog* d) {
            QVERIFY(child<QCheckBox>(d, "CBFolderSort")->isChecked());
            click(d, "CBFolderSort");
        });
        app.choose("MSProgram");
        QVERIFY(!ControlOf<QListWidget>(f, "CLBFolderList")->isSortingEnabled());
        // Switching sorting off leaves the rows as they are; the walk order does not come back.
        QCOMPARE(app.rowTexts(), sorted);
        QCOMPARE(rowsByText(), before);
    }

    void unwritableSettingsReported()
    {
        FormFixture app;
        // A folder at this path can be neither read nor written as a file, whatever the user's
        // rights. It is made before start() so that the start-up's read fails too, which accounts
        // for the first of the two errors.
        QDir().mkpath(app.settingsFile()); // a folder where the file should be
        app.start();
        QCOMPARE(app.prompts.errors.size(), 1); // the start-up's read
        app.modals.answer(u"BOK"_s, [](QDialog* d) { typeInto(d, "ELeft", u"10"_s); });
        app.choose("MSProgram");
        QCOMPARE(app.prompts.errors.size(), 2);
        QVERIFY(app.prompts.errors.last().contains(app.settingsFile()));
        QCOMPARE(app.form()->x(), 10); // applied all the same
    }

    // A folder whose name holds a line break is not stored: it would add lines to the file.
    void historyFolderWithLineBreakReported()
    {
        FormFixture app("[Program]\r\nLogFolder=/srv/logs/\r\n");
        app.start();
        // Written as it stands, this name would end the LogFolder line after /srv/x and add
        // ListMask=*.exe as a setting of its own.
        app.prompts.answer(QStringLiteral("/srv/x\nListMask=*.exe"));
        app.modals.answer(u"BOK"_s, [](QDialog* d) { click(d, "BLogFolder"); });
        app.choose("MSProgram");
        QCOMPARE(app.prompts.errors.size(), 1);
        QVERIFY(app.prompts.errors.last().contains(app.settingsFile()));
        const QByteArray stored = fileBytes(app.settingsFile());
        // Only the folder is held back: the former LogFolder stays in the file, while FolderSort
        // is still stored.
        QVERIFY2(stored.startsWith("[Program]\r\nLogFolder=/srv/logs/\r\nFolderSort=0\r\n"), stored.constData());
        QVERIFY(!stored.contains("ListMask"));
    }

    void keyboardOrder()
    {
        FormFixture app;
        app.start();
        QStringList reached;
        app.modals.answer(u"BCancel"_s, [&](QDialog* d) {
            QCOMPARE(d->focusWidget(), child<QWidget>(d, "BOK"));
            // Ten steps are more than the eight controls named below, so the focus can leave BOK,
            // where it starts, and come round to it again.
            for (int i = 0; i < 10; ++i) {
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                reached.append(d->focusWidget()->objectName());
            }
        });
        app.choose("MSProgram");
        for (const char* name : {"UDLeft", "UDTop", "UDWidth", "UDHeight", "CBFolderSort",
                                 "BLogFolder", "BOK", "BCancel"})
            QVERIFY2(reached.contains(QLatin1String(name)), name);
        // The history folder field is skipped by Tab, though it can take the focus by other means,
        // as deleteKeyEmptiesHistoryFolder() does.
        QVERIFY(!reached.contains(QStringLiteral("ELogFolder")));
        // indexOf() gives the first visit, or -1 for a control never reached. The loop above has
        // to come first, since a -1 would pass as "earlier".
        QVERIFY(reached.indexOf(QStringLiteral("UDLeft")) < reached.indexOf(QStringLiteral("UDTop")));
        QVERIFY(reached.indexOf(QStringLiteral("UDTop")) < reached.indexOf(QStringLiteral("UDWidth")));
    }
};

BRINDLEMAR_TEST_MAIN(ProgramSettingTest)
#include "tst_programsetting.moc"
