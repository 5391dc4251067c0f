// Choosing the source folder through the File menu: the label, the rows of the folder list,
// the mask file and its errors.
#include "tests/harness/FolderTree.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Puts folder trees of known shape on the disk, has the main form choose them through its File
// menu, and compares the label, the folder rows, the masks and the reported errors with what the
// tree should give. Most tests go the same way: the fixture takes the settings text, the tree is
// built, the application is started and the folder chosen; the tree must stand before the choice,
// as the rows are made from it then. Tests about a second choice begin with a folder already
// chosen and sized, with one row unchecked, so that leftovers of the old state and losses of it
// both show.
QByteArrayList rowPaths(const FormFixture& app)
{
    // Paths are collected as raw bytes, since a file name on disk need not be valid UTF-8 and its
    // text may then no longer tell it apart from another.
    QByteArrayList paths;
    for (int i = 0; i < app.rowCount(); ++i)
        paths.append(app.row(i)->path());
    return paths;
}

bool allChecked(const FormFixture& app)
{
    // A partly checked row fails as well. A list without rows passes, so the tests compare the
    // rows themselves too.
    for (Qt::CheckState state : app.rowStates())
        if (state != Qt::Checked)
            return false;
    return true;
}

bool noRecords(const FormFixture& app)
{
    // A row has no record while its item is null; the size calculation is what fills it. An empty
    // list passes here as well.
    for (int i = 0; i < app.rowCount(); ++i)
        if (app.row(i)->item)
            return false;
    return true;
}

// The texts a label shows each time it is painted.
struct PaintedTexts : QObject {
    // Watched, not owned.
    QLabel* label;
    QStringList texts;
    // Qt drops the event filter by itself when this object is destroyed, so nothing has to be
    // removed by hand.
    explicit PaintedTexts(QLabel* watched) : label(watched) { label->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The filter runs before the label handles the event, so the text read here is the one
        // about to be drawn. A text that is set and replaced between two paintings is not
        // collected.
        if (event->type() == QEvent::Paint)
            texts.append(label->text());
        // False passes the event on; with true the label would not paint itself.
        return false;
    }
};

// A source folder src/ with a, a/b and c, chosen once, then sized: every row with a
// record, the sizes known, one row unchecked.
struct ChosenOnce {
    // Declared before src, because members are initialised in this order and src asks app for its
    // path.
    FormFixture app;
    FolderTree src{app.path(QStringLiteral("src"))};

    // The steps build on each other: the folders exist before the choice that lists them, and the
    // rows exist before the size calculation that gives them records.
    ChosenOnce(const QByteArray& settings = QByteArray()) : app(settings)
    {
        src.folder("a/b");
        src.folder("c");
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        app.choose("MEFileSize");
        // The rows are "/", "/a/", "/a/b/" and "/c/", so this unchecks "/a/". The mark tells old
        // rows from rebuilt ones, which come up checked.
        app.row(1)->setCheckState(Qt::Unchecked);
    }
};
}

// The class has no members, so the tests share no state through it: each builds the fixture it
// needs as a local. Qt Test runs a slot once for each row of the slot with the same name and _data
// at its end.
class SourceFolderTest : public QObject {
    Q_OBJECT
private slots:
    void chooseBuildsCheckedRows()
    {
        FormFixture app;
        FolderTree src(app.path(QStringLiteral("src")));
        // Made before a, so that rows in the order of creation would not match the sorted order
        // expected below.
        src.folder("c");
        src.folder("a/b");
        // Neither this hidden folder nor the file beside it may get a row.
        src.folder("a/.git");
        src.file("a/file.txt");
        app.start();
        // Some text has to stand in the status line, or its being empty after the choice would not
        // show that it was cleared.
        app.setStatus(QStringLiteral("before"));
        app.chooseSource(QFile::decodeName(src.root()));
        TForm1* f = app.form();
        QCOMPARE(app.prompts.dialogs.size(), 1);
        QCOMPARE(app.prompts.dialogs[0].title, QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ指定"));
        QCOMPARE(app.prompts.dialogs[0].mode, FileDialogRequest::Folder);
        QCOMPARE(app.prompts.dialogs[0].fileName, QString());
        // The tree's root ends in a slash and the label does not. The rows begin with one instead,
        // so label and row join to a full path: ".../src" and "/a/b/" give ".../src/a/b/".
        const QByteArray label = src.root().chopped(1);
        QCOMPARE(app.sourceFolder(), label);
        QCOMPARE(ControlOf<QLabel>(f, "LFromFolder")->text(), QFile::decodeName(label));
        QCOMPARE(app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s, u"/c/"_s}));
        QVERIFY(allChecked(app));
        QVERIFY(noRecords(app));
        QCOMPARE(app.status(), QString());
        QVERIFY(!app.sizesKnown());
        // Building the list must leave it without a current row and without a selection.
        QCOMPARE(ControlOf<QListWidget>(f, "CLBFolderList")->currentRow(), -1);
        QVERIFY(ControlOf<QListWidget>(f, "CLBFolderList")->selectedItems().isEmpty());
        QCOMPARE(app.masksShown(), QStringList{u"*.*"_s});
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // The real folder dialog, as the File menu asks for it and with a name given anyway:
    // its Choose button works in the folder it opens in, and that folder is the answer.
    void folderDialogChoosesTheFolderShown_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("as the File menu asks") << QString();
        QTest::newRow("a name given") << QStringLiteral("Dummy");
    }
    void folderDialogChoosesTheFolderShown()
    {
        QFETCH(QString, fileName);
        FormFixture app;
        FolderTree start(app.path(QStringLiteral("start")));
        start.folder("inner");
        app.start();
        // The menu's own chooser is cancelled, as it is opened just to record the request it
        // makes. That request is then put to the real dialog below.
        app.prompts.cancel();
        app.choose("MFFromFolder");
        QCOMPARE(app.prompts.dialogs.size(), 1);
        FileDialogRequest request = app.prompts.dialogs[0];
        // The recorded request is kept but for its folder, which is set to one with a known
        // content.
        request.directory = QFile::decodeName(start.root().chopped(1));
        // A null name leaves the request as the menu made it; the other row puts "Dummy" in.
        if (!fileName.isNull())
            request.fileName = fileName;

        QString shownFolder;
        bool enabled = false;
        // The answer has to be set up before the dialog is opened, since the call that opens it
        // does not return until the dialog is closed.
        app.modals.answer(QStringLiteral("accept"), [&](QDialog* shown) {
            auto* dialog = qobject_cast<QFileDialog*>(shown);
            QVERIFY(dialog);
            shownFolder = dialog->directory().absolutePath();
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(box);
            // The dialog's button is found by its role rather than its caption, which depends on
            // the language, and gets the object name that the answer above refers to.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                    button->setObjectName(QStringLiteral("accept"));
                    enabled = button->isEnabled();
                }
            if (!enabled)
                dialog->reject(); // a disabled button would leave it open
        });
        // A Prompts of its own shows the real dialog here, while app.prompts records requests and
        // gives prepared answers.
        const QStringList chosen = Prompts().FileDialog(app.form(), request);
        QCOMPARE(app.modals.shown(), 1);
        QCOMPARE(shownFolder, request.directory);
        QVERIFY(enabled);
        // One entry is expected, the folder itself: a given name such as "Dummy" must not be
        // joined to it.
        QCOMPARE(chosen, QStringList{request.directory});
    }

    void walkShownInStatusLine()
    {
        FormFixture app;
        FolderTree src(app.path(QStringLiteral("src")));
        src.folder("a");
        app.start();
        // Qt sends paint events to a window on the screen, so without this wait there might be
        // nothing to collect.
        QVERIFY(QTest::qWaitForWindowExposed(app.form()));
        // Installed after the window is exposed, so that the paintings of start-up are not waited
        // for above and then taken for those of the walk.
        PaintedTexts painted(app.widget<QLabel>("StatusText"));
        app.chooseSource(QFile::decodeName(src.root()));
        QVERIFY(!painted.texts.isEmpty());
        // The text must be painted while the walk still runs, not merely set: by the end the
        // status line is empty again, as the next check shows. The folder stands in it without its
        // final slash.
        QCOMPARE(painted.texts.first(), QFile::decodeName(src.root().chopped(1)) + QStringLiteral("  検索中"));
        QCOMPARE(app.status(), QString());
    }

    void chooseAgainStartsAfresh()
    {
        ChosenOnce once;
        // Made after the first walk, so its row proves that the disk is read again. The unchecked
        // row and the records of the first choice must be gone as well.
        once.src.folder("d");
        once.app.chooseSource(QFile::decodeName(once.src.root()));
        QCOMPARE(once.app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s, u"/c/"_s, u"/d/"_s}));
        QVERIFY(allChecked(once.app));
        QVERIFY(noRecords(once.app));
        QVERIFY(!once.app.sizesKnown());
    }

    // The folder chooser starts in the source folder chosen last, after a restart too; with
    // none chosen yet, in the home folder.
    void folderChooserStartsInTheLastSourceFolder()
    {
        FormFixture app;
        app.start();
        app.prompts.cancel();
        app.choose("MFFromFolder");
        // The request is recorded even though it is cancelled, so the folder it started in can be
        // read.
        QCOMPARE(app.prompts.dialogs.last().directory, QDir::homePath());
        QDir().mkpath(app.dir() + u"/first"_s);
        QDir().mkpath(app.dir() + u"/second"_s);
        app.chooseSource(app.dir() + u"/first"_s);
        app.chooseSource(app.dir() + u"/second"_s);
        // The last request is the one answered with second. It was made while first was still the
        // source folder, so first is where it started.
        QCOMPARE(app.prompts.dialogs.last().directory, app.dir() + u"/first"_s);
        app.restart();
        app.prompts.cancel();
        app.choose("MFFromFolder");
        QCOMPARE(app.prompts.dialogs.last().directory, app.dir() + u"/second"_s);
        QCOMPARE(app.sourceLabel(), QString()); // only the chooser's start is kept
    }

    void cancelChangesNothing()
    {
        // Rebuilt rows would all be checked and without records, and the sizes would be unknown;
        // each of the checks below would notice one of these.
        ChosenOnce once;
        once.app.setStatus(QStringLiteral("kept"));
        once.app.prompts.cancel();
        once.app.choose("MFFromFolder");
        QCOMPARE(once.app.sourceFolder(), once.src.root().chopped(1));
        QCOMPARE(once.app.rowCount(), 4);
        QCOMPARE(once.app.row(1)->checkState(), Qt::Unchecked);
        QVERIFY(once.app.row(0)->item);
        QVERIFY(once.app.sizesKnown());
        QCOMPARE(once.app.status(), QStringLiteral("kept"));
    }

    void singleRow_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("no subfolders") << true;
        QTest::newRow("folder does not exist") << false;
    }
    void singleRow()
    {
        QFETCH(bool, exists);
        FormFixture app;
        const QByteArray folder = app.path(QStringLiteral("lone"));
        // Writing a file makes the folder exist without a subfolder. In the other row the path is
        // left unmade.
        if (exists)
            FolderTree(folder).file("only-a-file.txt");
        app.start();
        app.chooseSource(QFile::decodeName(folder));
        QCOMPARE(app.sourceFolder(), folder);
        // A missing folder gives the same single row as one without subfolders, and no error is
        // reported for it.
        QCOMPARE(app.rowTexts(), QStringList{u"/"_s});
        QVERIFY(allChecked(app));
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void driveRootLikeSource()
    {
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("STICK"), 256);
        // Mounting needs rights that not every machine grants, so the test is skipped there rather
        // than failed.
        if (!medium.mounted())
            QSKIP("no private mounts here");
        FolderTree(medium.path()).folder("a/b");
        app.start();
        app.chooseSource(QFile::decodeName(medium.path()));
        TForm1* f = app.form();
        // The root of a medium keeps its final slash in the label, so the rows go without the
        // leading one: the root's row is the empty text and the others are "a/" and "a/b/".
        QCOMPARE(app.sourceFolder(), medium.path() + '/');
        QCOMPARE(ControlOf<QLabel>(f, "LFromFolder")->text(), QFile::decodeName(medium.path()) + QLatin1Char('/'));
        QCOMPARE(app.rowTexts(), (QStringList{u""_s, u"a/"_s, u"a/b/"_s}));
        QVERIFY(allChecked(app));
        // Label and row still join to the folder's full path.
        QCOMPARE(app.sourceFolder() + app.row(2)->path(), medium.path() + "/a/b/");
    }

    void oddNamesListedAsTheyAre()
    {
        FormFixture app;
        FolderTree src(app.path(QStringLiteral("src")));
        // Each name is legal on disk but could trip code that splits lists, trims blanks, expands
        // patterns or reads options. One of them is not valid UTF-8.
        const QByteArrayList names{"a,b", " lead and trail ", "line\nbreak", "star*", "what?",
                                   "-rf", "--help", "\x82\xa0\x82\xa2", "\"quoted\"", "日本語"};
        // A failed check returns from the test at once; the guard removes the tree on that way out
        // too, and does so before src itself is destroyed.
        const auto cleanup = qScopeGuard([&] { src.removeAll(); });
        for (const QByteArray& name : names)
            src.folder(name + "/inner");
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        QByteArrayList expected{"/"};
        QByteArrayList sorted = names;
        // QByteArray compares byte by byte, which is the order expected of the rows: the name with
        // the leading blank comes first, the Japanese one last.
        std::sort(sorted.begin(), sorted.end());
        for (const QByteArray& name : std::as_const(sorted))
            expected << "/" + name + "/" << "/" + name + "/inner/";
        QCOMPARE(rowPaths(app), expected);
        QCOMPARE(app.rowTexts().size(), expected.size());
        // Bytes that are not UTF-8 turn into replacement characters in the text, so the texts
        // alone would not prove the names intact; the raw paths were compared for that above.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(app.rowTexts().at(i), QString::fromUtf8(expected.at(i)));
        QVERIFY(allChecked(app));
    }

    void oddEntriesDoNotStopTheWalk()
    {
        FormFixture app;
        FolderTree src(app.path(QStringLiteral("src")));
        src.folder("a");
        src.folder("z");
        // This link leads back to src and the next one to the folder above it. A walk that
        // followed them would go round in circles or list folders outside the source.
        src.link("..", "a/loop");
        src.link(app.path(QString()), "a/up");
        // Opening a FIFO for reading can wait for a writer without end, so the walk must pass it
        // by its type.
        src.fifo("a/pipe");
        src.socket("a/socket");
        src.fifo("z/BRINDLEMAR.ELF"); // only the source folder's own mask file is read
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        QCOMPARE(app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/z/"_s}));
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void folderSortSortsTheRows()
    {
        FormFixture app("[Program]\r\nFolderSort=1\r\n");
        FolderTree src(app.path(QStringLiteral("src")));
        src.folder("a/x");
        src.folder("a b");
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        // Comparing the rows with a sorted copy of themselves checks the order; the literal list
        // below then checks that no row is missing.
        QStringList expected = app.rowTexts();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(app.rowTexts(), expected);
        // A blank sorts before a slash, so "/a b/" comes ahead of "/a/". A walk in the order of
        // the names would put a and a/x first.
        QCOMPARE(app.rowTexts(), (QStringList{u"/"_s, u"/a b/"_s, u"/a/"_s, u"/a/x/"_s}));
        QVERIFY(app.widget<QListWidget>("CLBFolderList")->isSortingEnabled());
        QVERIFY(allChecked(app));
    }

    void maskFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("masks");
        // The masks of the settings text in maskFile(). An empty mask file leaves them in force,
        // while one holding just blanks replaces them with none.
        const QStringList before{u"*.c"_s, u"*.h"_s};
        QTest::newRow("0 bytes: unchanged") << QByteArray("") << before;
        QTest::newRow("blanks and line breaks: empty") << QByteArray(" \r\n\t \r\n") << QStringList{};
        QTest::newRow("one per line, in order")
            << QByteArray("*.txt\r\n*.doc\r\nREADME\r\n") << QStringList{u"*.txt"_s, u"*.doc"_s, u"README"_s};
        // A comma with blanks around it counts as one separator, so no empty mask arises between
        // the first two.
        QTest::newRow("comma, blank, line break alike")
            << QByteArray("*.a, *.b *.c\n*.d") << QStringList{u"*.a"_s, u"*.b"_s, u"*.c"_s, u"*.d"_s};
        QTest::newRow("quoted with blank and comma")
            << QByteArray("\"my file.*\",\"a,b*\"") << QStringList{u"my file.*"_s, u"a,b*"_s};
        QTest::newRow("doubled quote") << QByteArray("\"say \"\"hi\"\"\"") << QStringList{u"say \"hi\""_s};
        QTest::newRow("two commas: an empty mask")
            << QByteArray("*.a,,*.b") << QStringList{u"*.a"_s, u""_s, u"*.b"_s};
        QTest::newRow("comma at the start: an empty mask")
            << QByteArray(" ,*.a") << QStringList{u""_s, u"*.a"_s};
        QTest::newRow("comma at the end: none") << QByteArray("*.a,") << QStringList{u"*.a"_s};
        // The open quote runs to the end of the text, so the mask it begins is kept too.
        QTest::newRow("unclosed quote keeps the masks before it")
            << QByteArray("*.a,*.b,\"*.c") << QStringList{u"*.a"_s, u"*.b"_s, u"*.c"_s};
        // The length is given because the constructor would otherwise stop at the zero byte, and
        // the text after it would not reach the file.
        QTest::newRow("a zero byte ends the text")
            << QByteArray("*.a\0*.b", 7) << QStringList{u"*.a"_s};
        QTest::newRow("UTF-8 masks") << QByteArray("*.テキスト,日記*") << QStringList{u"*.テキスト"_s, u"日記*"_s};
    }
    void maskFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, masks);
        FormFixture app("[Program]\r\nListMask=*.c,*.h\r\n");
        FolderTree src(app.path(QStringLiteral("src")));
        src.file("BRINDLEMAR.ELF", content);
        app.start();
        QFile ini(app.settingsFile());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Read after the start and before the choice, so the comparison below sees what the choice
        // alone writes.
        const QByteArray iniBefore = ini.readAll();
        ini.close();
        app.chooseSource(QFile::decodeName(src.root()));
        QCOMPARE(app.masksShown(), masks);
        QCOMPARE(app.status(), QString());
        QCOMPARE(app.rowTexts(), QStringList{u"/"_s});
        // The mask file's masks are not stored: only where the folder chooser starts next.
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The old bytes must be followed by exactly one new line. ListMask thus keeps its stored
        // value although other masks are now in force.
        QCOMPARE(ini.readAll(), iniBefore + "LastFromFolder=" + src.root().chopped(1) + "\r\n");
        QVERIFY(app.prompts.errors.isEmpty());
    }

    // Entries of the source folder: "name=content" a file, "name/" a folder, "|name" a FIFO.
    void maskFileNameCase_data()
    {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QStringList>("masks");
        const QStringList unchanged{u"*.c"_s};
        QTest::newRow("as from Windows") << QByteArrayList{"Brindlemar.elf=*.txt"} << QStringList{u"*.txt"_s};
        QTest::newRow("all lower case") << QByteArrayList{"brindlemar.elf=*.txt"} << QStringList{u"*.txt"_s};
        // The other two files hold a different mask, so taking the wrong one would show.
        QTest::newRow("the exact name first")
            << QByteArrayList{"brindlemar.elf=*.b", "BRINDLEMAR.ELF=*.a", "Brindlemar.elf=*.b"} << QStringList{u"*.a"_s};
        QTest::newRow("a folder of that name passed over")
            << QByteArrayList{"brindlemar.elf/", "Brindlemar.Elf=*.txt"} << QStringList{u"*.txt"_s};
        QTest::newRow("only a folder") << QByteArrayList{"Brindlemar.elf/"} << unchanged;
        // A FIFO whose name differs in case is passed over without an error, whereas one with the
        // exact name is reported, as unreadableMaskFile() shows.
        QTest::newRow("only a FIFO") << QByteArrayList{"|Brindlemar.elf"} << unchanged;
        // Unicode turns the dotless i into a plain capital I, so a comparison by Unicode upper
        // case would accept this name. Just the ASCII letters may match in either case.
        QTest::newRow("not ASCII case (dotless i)") << QByteArrayList{"br\xc4\xb1ndlemar.elf=*.txt"}
                                                  << unchanged;
        QTest::newRow("a longer name") << QByteArrayList{"Brindlemar.elf.txt=*.txt"} << unchanged;
    }
    void maskFileNameCase()
    {
        QFETCH(QByteArrayList, entries);
        QFETCH(QStringList, masks);
        FormFixture app("[Program]\r\nListMask=*.c\r\n");
        FolderTree src(app.path(QStringLiteral("src")));
        // An entry is cut at its first equals sign: "Brindlemar.elf=*.txt" becomes a file of that
        // name holding "*.txt".
        for (const QByteArray& entry : std::as_const(entries)) {
            if (entry.endsWith('/'))
                src.folder(entry.chopped(1));
            else if (entry.startsWith('|'))
                src.fifo(entry.mid(1));
            else
                src.file(entry.left(entry.indexOf('=')), entry.mid(entry.indexOf('=') + 1));
        }
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        QCOMPARE(app.masksShown(), masks);
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void folderNamedLikeTheMaskFileIsAFolder()
    {
        // Even under the exact name a folder is not taken for the mask file: the masks stay at
        // their default, no error is raised and the folder gets its row.
        FormFixture app;
        FolderTree src(app.path(QStringLiteral("src")));
        src.folder("BRINDLEMAR.ELF");
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        QCOMPARE(app.masksShown(), QStringList{u"*.*"_s});
        QCOMPARE(app.rowTexts(), (QStringList{u"/"_s, u"/BRINDLEMAR.ELF/"_s}));
        QVERIFY(app.prompts.errors.isEmpty());
    }

    void unreadableMaskFile_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a FIFO") << true;
        QTest::newRow("no read permission") << false;
    }
    void unreadableMaskFile()
    {
        QFETCH(bool, fifo);
        ChosenOnce once("[Program]\r\nListMask=*.c\r\n");
        TForm1* f = once.app.form();
        FolderTree other(once.app.path(QStringLiteral("other")));
        // If the failed choice left any of its rows behind, "/x/" would be among them.
        other.folder("x");
        const QByteArray maskFile = other.root() + "BRINDLEMAR.ELF";
        if (fifo) {
            other.fifo("BRINDLEMAR.ELF");
        } else {
            other.file("BRINDLEMAR.ELF", "*.txt");
            chmod(maskFile.constData(), 0);
            // Root can read a file without any permission bits, so the case cannot be set up for
            // that user.
            if (access(maskFile.constData(), R_OK) == 0)
                QSKIP("this user reads every file (root); the FIFO row covers the case");
        }
        once.app.chooseSource(QFile::decodeName(other.root()));
        QCOMPARE(once.app.prompts.errors.size(), 1);
        QVERIFY2(once.app.prompts.errors[0].contains(QFile::decodeName(maskFile)),
                 qPrintable(once.app.prompts.errors[0]));
        // Label, rows, masks and FSized are those of before: the label names the rows' folder.
        QCOMPARE(once.app.sourceFolder(), once.src.root().chopped(1));
        QCOMPARE(ControlOf<QLabel>(f, "LFromFolder")->text(), QFile::decodeName(once.src.root().chopped(1)));
        QCOMPARE(once.app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s, u"/c/"_s}));
        QCOMPARE(once.app.row(1)->checkState(), Qt::Unchecked);
        QVERIFY(once.app.row(0)->item);
        QCOMPARE(once.app.masksShown(), QStringList{u"*.c"_s});
        QVERIFY(once.app.sizesKnown());
        // The window goes on working.
        QVERIFY(ControlOf<QAction>(f, "MFFromFolder")->isEnabled());
        // The earlier folder can be chosen again, and this time the rows are built anew, as the
        // row unchecked before is checked now.
        once.app.chooseSource(QFile::decodeName(once.src.root()));
        QCOMPARE(once.app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s, u"/c/"_s}));
        QVERIFY(allChecked(once.app));
    }

    void folderSearchText_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("text");
        // The final slash is dropped, but for the root it is the whole path and has to stay.
        QTest::newRow("below") << QByteArray("/src/a/") << QStringLiteral("/src/a  検索中");
        QTest::newRow("root") << QByteArray("/") << QStringLiteral("/  検索中");
    }
    void folderSearchText()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, text);
        QCOMPARE(FolderSearchText(folder), text);
    }
};

BRINDLEMAR_TEST_MAIN(SourceFolderTest)
#include "tst_sourcefolder.moc"
