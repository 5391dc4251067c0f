// Dropping folders on the main window: real drag and drop events with file URLs, the drop
// target and the window's handling of what is dropped.
#include "tests/harness/FolderTree.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"
#include "app/NewCtrls.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// Sends real drag-enter and drop events to a widget and checks what the main window, or a bare
// TFileDrop, makes of them. Byte paths become file URLs, travel in QMimeData and are delivered
// synchronously, so the result can be checked right after the call. Window tests mostly start from
// DropFixture, which has a source folder chosen, and compare single fields or a whole Snapshot
// before and after. Later tests put TFileDrop on a plain QWidget and count its OnFileDrop signals,
// which separates the target's own rules from the window's.
QUrl fileUrl(const QByteArray& path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

QList<QUrl> fileUrls(const QByteArrayList& paths)
{
    QList<QUrl> urls;
    for (const QByteArray& path : paths)
        urls.append(fileUrl(path));
    return urls;
}

// Drags URLs over Target as the desktop does; true when the target accepts them.
bool dragEnter(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that a true result can only come from the receiver accepting the event.
    enter.ignore();
    QCoreApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// Drops URLs at Point on Target, after the drag has entered it; true when it was taken. A
// folder walk the drop starts on the main window has ended when it returns.
bool drop(QWidget* target, const QList<QUrl>& urls, QPoint point = QPoint(30, 40))
{
    dragEnter(target, urls);
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent event(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QCoreApplication::sendEvent(target, &event);
    if (auto* form = qobject_cast<TForm1*>(target))
        while (form->IsBusy(TForm1::BusyKind::Walk))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return event.isAccepted();
}

bool drop(QWidget* target, const QByteArrayList& paths)
{
    return drop(target, fileUrls(paths));
}

// What the window shows that a drop may change.
struct Shown {
    QString labelText;
    QStringList rows;
    QList<Qt::CheckState> states;
    QString status;

    explicit Shown(const FormFixture& app)
        : labelText(app.sourceLabel()), rows(app.rowTexts()), states(app.rowStates()), status(app.status())
    {
    }
    bool operator==(const Shown&) const = default;
};

// The same, with the source folder, the masks and whether the sizes are known, as the
// window's dialogs and menus tell them (not while it is busy).
struct Snapshot {
    Shown shown;
    QByteArray source;
    QStringList masks;
    bool sized;

    explicit Snapshot(FormFixture& app)
        : shown(app), source(app.sourceFolder()), masks(app.masksShown()), sized(app.sizesKnown())
    {
    }
    bool operator==(const Snapshot&) const = default;
};

// A window with the source folder src/ (a file f.c, a, a/b) chosen, sized (unless told
// otherwise), one row unchecked; a second folder other/ (x) to drop. With a medium, its
// drive is chosen.
struct DropFixture {
    FormFixture app{"[Program]\r\nListMask=*.c\r\n"};
    FolderTree src{app.path(QStringLiteral("src"))};
    FolderTree other{app.path(QStringLiteral("other"))};
    bool mounted = true;

    explicit DropFixture(bool medium = false, bool sized = true)
    {
        src.file("f.c", "int x;");
        src.folder("a/b");
        other.folder("x");
        if (medium)
            mounted = app.addMedium(QStringLiteral("STICK"), 1440).mounted();
        app.start();
        app.chooseSource(QFile::decodeName(src.root()));
        if (medium)
            app.chooseDrive(0);
        if (sized)
            app.choose("MEFileSize");
        app.row(1)->setCheckState(Qt::Unchecked);
        app.setStatus(QStringLiteral("before the drop"));
    }
    TForm1* form() const { return app.form(); }
    template <class Control> Control* widget(const char* name) const { return app.widget<Control>(name); }
    QByteArray otherFolder() const { return other.root().chopped(1); }
};

const QString kOnlyFolders = QStringLiteral("ﾄﾞﾛｯﾌﾟできるのはﾌｫﾙﾀﾞのみです");
}

class FolderDropTest : public QObject {
    Q_OBJECT
private slots:
    void dropOfTwoFoldersUsesTheFirst()
    {
        DropFixture fx;
        fx.other.file("BRINDLEMAR.ELF", "*.txt,*.doc");
        QVERIFY(dragEnter(fx.form(), fileUrls({fx.otherFolder()})));
        QVERIFY(drop(fx.form(), QByteArrayList{fx.otherFolder(), fx.src.root().chopped(1)}));
        QCOMPARE(fx.widget<QLabel>("LFromFolder")->text(), QFile::decodeName(fx.otherFolder()));
        QCOMPARE(fx.app.rowTexts(), (QStringList{u"/"_s, u"/x/"_s}));
        QCOMPARE(fx.app.rowStates(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
        QCOMPARE(fx.app.status(), QString());
        QCOMPARE(fx.app.sourceFolder(), fx.otherFolder());
        QCOMPARE(fx.app.masksShown(), (QStringList{u"*.txt"_s, u"*.doc"_s}));
        QVERIFY(!fx.app.sizesKnown());
        QVERIFY(fx.app.prompts.errors.isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArrayList>("relative"); // below the fixture's folder
        QTest::newRow("a file") << QByteArrayList{"other/x/file.txt"};
        QTest::newRow("a file, then a folder") << QByteArrayList{"other/x/file.txt", "other"};
        QTest::newRow("nothing that exists") << QByteArrayList{"gone"};
        QTest::newRow("a folder with a final /") << QByteArrayList{"other/"};
    }
    void refused()
    {
        QFETCH(QByteArrayList, relative);
        DropFixture fx;
        fx.other.file("x/file.txt");
        QByteArrayList paths;
        for (const QByteArray& r : relative)
            paths.append(fx.app.path(QString()) + '/' + r);
        Snapshot before(fx.app);
        drop(fx.form(), paths);
        QCOMPARE(fx.app.status(), kOnlyFolders);
        before.shown.status = kOnlyFolders;
        QVERIFY(Snapshot(fx.app) == before);
        QCOMPARE(fx.app.row(1)->checkState(), Qt::Unchecked);
    }

    void rootRefused()
    {
        DropFixture fx;
        drop(fx.form(), QByteArrayList{"/"});
        QCOMPARE(fx.app.status(), kOnlyFolders);
        QCOMPARE(fx.app.sourceFolder(), fx.src.root().chopped(1));
    }

    void dropWhileBusyChangesNothing_data()
    {
        QTest::addColumn<bool>("copying");
        QTest::newRow("copy run") << true;
        QTest::newRow("size calculation") << false;
    }
    // Drops while a copy run copies its file, or while a size calculation measures, change
    // nothing that the window shows then or holds after.
    void dropWhileBusyChangesNothing()
    {
        QFETCH(bool, copying);
        DropFixture fx(copying, copying); // sized already, a size calculation is not offered
        if (!fx.mounted)
            QSKIP("cannot mount media here");
        fx.other.file("BRINDLEMAR.ELF", "*.txt");
        const Snapshot before(fx.app);
        bool dropped = false;
        bool unchanged = false;
        auto dropNow = [&] {
            if (dropped)
                return;
            dropped = true;
            const Shown shown(fx.app);
            drop(fx.form(), QByteArrayList{fx.otherFolder()});
            drop(fx.form(), QByteArrayList{fx.app.path(QStringLiteral("other/BRINDLEMAR.ELF"))});
            unchanged = Shown(fx.app) == shown;
        };
        fx.app.whileBusy(!copying, dropNow);
        QVERIFY(dropped);
        QVERIFY(unchanged);
        QVERIFY(fx.app.prompts.errors.isEmpty());
        // What the command itself leaves aside, the window holds what it held.
        const Snapshot after(fx.app);
        QCOMPARE(after.shown.labelText, before.shown.labelText);
        QCOMPARE(after.shown.rows, before.shown.rows);
        QCOMPARE(after.source, before.source);
        QCOMPARE(after.masks, before.masks);
        QCOMPARE(after.sized, copying ? before.sized : true);
        // Once the command is over, drops work again.
        drop(fx.form(), QByteArrayList{fx.otherFolder()});
        QCOMPARE(fx.app.sourceFolder(), fx.otherFolder());
    }

    void errorReportedAndLaterDropsWork()
    {
        DropFixture fx;
        fx.other.fifo("BRINDLEMAR.ELF");
        drop(fx.form(), QByteArrayList{fx.otherFolder()});
        QCOMPARE(fx.app.prompts.errors.size(), 1);
        QVERIFY2(fx.app.prompts.errors[0].contains(QFile::decodeName(fx.other.root() + "BRINDLEMAR.ELF")),
                 qPrintable(fx.app.prompts.errors[0]));
        // Nothing changed: the label still names the folder of the rows.
        QCOMPARE(fx.app.sourceFolder(), fx.src.root().chopped(1));
        QCOMPARE(fx.app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s}));
        QCOMPARE(fx.app.masksShown(), QStringList{u"*.c"_s});
        QVERIFY(fx.app.sizesKnown());

        QVERIFY(drop(fx.form(), QByteArrayList{fx.src.root().chopped(1)}));
        QCOMPARE(fx.app.prompts.errors.size(), 1);
        QCOMPARE(fx.app.sourceFolder(), fx.src.root().chopped(1));
        QCOMPARE(fx.app.rowTexts(), (QStringList{u"/"_s, u"/a/"_s, u"/a/b/"_s}));
        QCOMPARE(fx.app.rowStates(), (QList<Qt::CheckState>(3, Qt::Checked)));
    }

    void longNameAcceptedWhole()
    {
        DropFixture fx;
        const QByteArray part(200, 'n');
        FolderTree deep(fx.other.root() + part + "/" + part + "-end");
        deep.folder("sub");
        const QByteArray folder = deep.root().chopped(1);
        QVERIFY(folder.size() > 400);
        QVERIFY(drop(fx.form(), QByteArrayList{folder}));
        QCOMPARE(fx.app.sourceFolder(), folder);
        QCOMPARE(fx.app.rowTexts(), (QStringList{u"/"_s, u"/sub/"_s}));
        QCOMPARE(fx.app.status(), QString());
    }

    void nameNotUtf8ArrivesAsItsBytes()
    {
        DropFixture fx;
        FolderTree odd(fx.other.root() + "\x82\xa0\x82\xa2 folder");
        const auto cleanup = qScopeGuard([&] { odd.removeAll(); });
        odd.file("\x93\xfa\x96\x7b/a.c", "12345");
        const QByteArray folder = odd.root().chopped(1);
        QVERIFY(drop(fx.form(), QByteArrayList{folder}));
        QCOMPARE(fx.widget<QLabel>("LFromFolder")->text(), DisplayPath(folder));
        QCOMPARE(fx.app.rowCount(), 2);
        QCOMPARE(fx.app.row(1)->path(), QByteArray("/\x93\xfa\x96\x7b/"));
        // The window reads the folder by its bytes: the size calculation finds the file.
        fx.app.choose("MEFileSize");
        QCOMPARE(fx.app.status(), QStringLiteral("1 ﾌｧｲﾙ 5 ﾊﾞｲﾄ"));
    }

    void mountPointKeepsItsSlash()
    {
        FormFixture app;
        TestMedium& medium = app.addMedium(QStringLiteral("CARD"), 256);
        if (!medium.mounted())
            QSKIP("no private mounts here");
        FolderTree(medium.path()).folder("photos");
        app.start();
        QVERIFY(drop(app.form(), QByteArrayList{medium.path()}));
        QCOMPARE(app.sourceFolder(), medium.path() + '/');
        QCOMPARE(app.rowTexts(), (QStringList{u""_s, u"photos/"_s}));
    }

    void dragOfOtherDataRefused()
    {
        FormFixture app;
        app.start();
        QVERIFY(!dragEnter(app.form(), {QUrl(QStringLiteral("https://example.org/x"))}));
        QVERIFY(!dragEnter(app.form(), {}));
        // Shows that the two refusals above are about the data and not a window that accepts
        // nothing.
        QVERIFY(dragEnter(app.form(), fileUrls({"/tmp"})));
    }

    // The drop target on its own.
    void dropRaisesOneEventWithAllNames()
    {
        QWidget window;
        TFileDrop target(&window);
        // With no control given, the target attaches to the window passed to its constructor.
        target.setControl(nullptr);
        QSignalSpy spy(&target, &TFileDrop::OnFileDrop);
        // None of these paths needs to exist: the target only passes names on, and checking them
        // is the window's part. The comma shows that the names travel as a list, not as joined
        // text.
        const QByteArrayList names{"/x/first", "/x/second, with a comma", "/x/third"};
        QVERIFY(drop(&window, fileUrls(names), QPoint(7, 9)));
        QCOMPARE(spy.size(), 1);
        const QList<QVariant> args = spy.takeFirst();
        QCOMPARE(args[0].value<QObject*>(), &target);
        QCOMPARE(args[1].toInt(), 3);
        QCOMPARE(args[2].value<QByteArrayList>(), names);
        QCOMPARE(args[3].toInt(), 7);
        QCOMPARE(args[4].toInt(), 9);
    }

    void acceptOff()
    {
        QWidget window;
        TFileDrop target(&window);
        target.setControl(nullptr);
        QSignalSpy spy(&target, &TFileDrop::OnFileDrop);
        target.setAccept(false);
        // Accept is carried by the widget's own acceptDrops flag, so Qt itself withholds the
        // events.
        QVERIFY(!window.acceptDrops());
        QVERIFY(!dragEnter(&window, fileUrls({"/tmp"})));
        drop(&window, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 0);
        target.setAccept(true);
        QVERIFY(window.acceptDrops());
        drop(&window, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 1);
    }

    void controlIsTheTarget()
    {
        QWidget window;
        auto* control = new QPushButton(&window);
        TFileDrop target(&window);
        target.setControl(control);
        QSignalSpy spy(&target, &TFileDrop::OnFileDrop);
        drop(&window, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 0);
        drop(control, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 1);
        // Once the control is gone: no control, and Accept is off until set again.
        delete control;
        QCOMPARE(target.Control(), nullptr);
        QVERIFY(!target.Accept());
        // Going back to the window does not turn Accept on again, so the next drop raises nothing
        // and the count stays at 1.
        target.setControl(nullptr);
        drop(&window, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 1);
        target.setAccept(true);
        drop(&window, QByteArrayList{"/tmp"});
        QCOMPARE(spy.size(), 2);
    }

    // With neither a control nor a window there is nothing to attach to, and setControl throws
    // instead of staying idle.
    void noWindowToAttachTo()
    {
        TFileDrop target(nullptr);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, target.setControl(nullptr));
    }
};

BRINDLEMAR_TEST_MAIN(FolderDropTest)
#include "tst_folderdrop.moc"
