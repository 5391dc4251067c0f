// The file and folder helpers: attribute selection, wildcards, the file search, the folder
// walk, the folder test, file sizes and whole-file reading, on real folders.
#include "support/AppError.h"
#include "support/FileDir.h"
#include "support/FolderEntries.h"
#include "support/SlotTable.h"
#include "support/Wildcard.h"
#include "tests/harness/FolderTree.h"
#include "winglue/LinuxPort.h"
#include "winglue/LongPath.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Holds the folder as a base class because bases are built before members: as a member of Tree it
// would not exist yet when FolderTree's constructor is given its path.
struct TemporaryRoot {
    QTemporaryDir dir;
};
// A tree in a temporary folder of its own (made first, removed last).
class Tree : private TemporaryRoot, public FolderTree {
public:
    Tree() : FolderTree(QFile::encodeName(dir.path())) {}
    // Empties the tree while the temporary folder still stands; QTemporaryDir removes the folder
    // itself only after this body and the FolderTree base are done.
    ~Tree() { removeAll(); }
};

// Cuts root.size() bytes off each path without checking that it starts with root, so pass only
// paths below it. With the root "/t/", "/t/a/" becomes "a/" and the root itself "".
QByteArrayList relativeTo(const QByteArray& root, const QByteArrayList& paths)
{
    QByteArrayList out;
    for (const QByteArray& path : paths)
        out.append(path.mid(root.size()));
    return out;
}

// Ends the test program when it is not dismissed within a few seconds: a look-up that never
// returns fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : m_thread([this, what] {
              // 500 waits of 10 ms make about five seconds. The flag is looked at between waits,
              // so a dismissed watchdog ends within about one of them.
              for (int i = 0; i < 500 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              // The stuck thread cannot report anything itself, so the watching thread ends the
              // whole program and names the call.
              if (!m_done)
                  qFatal("%s did not return", what);
          })
    {
    }
    ~Watchdog()
    {
        // The flag must be set before the join; otherwise the join would wait out the five seconds
        // and the thread would end the program.
        m_done = true;
        m_thread.join();
    }

private:
    // Declared before m_thread, and so initialised before the thread starts to read it. The other
    // order would let the thread read a flag that is not there yet.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
}

// The tests build small real trees, each removed with its Tree, and go from the parts to the
// whole: the attribute test and the wildcard, then the search that joins them, the list and hash
// index that collect its finds, the folder walk, and last the reading of single entries and files.
// Results of a search are sorted before comparing unless their order is the point, since a folder
// may give its entries in any order.
class FileDirTest : public QObject {
    Q_OBJECT
private slots:
    void attrMatches_data()
    {
        QTest::addColumn<quint32>("attr");
        // The expected answer for kFileSelection; withAll is the one for the selection 0xFF.
        QTest::addColumn<bool>("with25");
        QTest::addColumn<bool>("withAll");
        // An entry with no attributes at all is taken by both selections, though no bit of it can
        // agree with theirs.
        QTest::newRow("no attributes") << 0x00u << true << true;
        QTest::newRow("archive") << 0x20u << true << true;
        QTest::newRow("read-only") << 0x01u << true << true;
        QTest::newRow("read-only archive") << 0x21u << true << true;
        // One selected bit is enough: 0x22 is taken for its archive bit, while 0x02 alone, in the
        // next row, is not.
        QTest::newRow("hidden archive") << 0x22u << true << true;
        QTest::newRow("hidden only") << 0x02u << false << true;
        QTest::newRow("system only") << 0x04u << false << true;
        // 0x80 is a bit of 0xFF too, and still is not matched: overlap counts only within 0x3F.
        QTest::newRow("bit outside 0x3F") << 0x80u << false << false;
        QTest::newRow("folder") << 0x10u << false << false;
        // The folder bit rules an entry out whatever else is set: 0x30 holds the archive bit,
        // which alone would be taken.
        QTest::newRow("archive folder") << 0x30u << false << false;
        QTest::newRow("volume label") << 0x08u << false << false;
    }
    void attrMatches()
    {
        QFETCH(quint32, attr);
        QFETCH(bool, with25);
        QFETCH(bool, withAll);
        QCOMPARE(AttrMatches(kFileSelection, attr), with25);
        QCOMPARE(AttrMatches(0xFF, attr), withAll);
        // A selection of 0 takes nothing, not even the entry without attributes.
        QVERIFY(!AttrMatches(0, attr));
    }

    void attributeWordOfRealEntries()
    {
        Tree tree;
        const QByteArray plain = tree.file("plain.txt");
        const QByteArray locked = tree.file("locked.txt");
        // With no write permission left, the file must count as read-only.
        chmod(locked.constData(), 0444);
        tree.fifo("pipe");
        auto word = [](const QByteArray& path) {
            struct stat st;
            if (stat(path.constData(), &st) != 0)
                qFatal("no %s", path.constData());
            return AttributeWord(ExtractFileName(path), st.st_mode);
        };
        QCOMPARE(word(plain), quint32(faArchive));
        QCOMPARE(word(locked), quint32(faArchive | faReadOnly));
        QCOMPARE(word(tree.file(".profile")), quint32(faArchive | faHidden));
        QCOMPARE(word(tree.folder("sub")), quint32(faDirectory));
        // A FIFO gets the system bit and no archive bit, which is what keeps it out of the usual
        // file selection on the next line.
        QCOMPARE(word(tree.root() + "pipe"), quint32(faSysFile));
        QVERIFY(!AttrMatches(kFileSelection, word(tree.root() + "pipe")));
    }

    void wildcard_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("*.* without a dot") << "*.*" << QByteArray("README") << true;
        QTest::newRow("* matches all") << "*" << QByteArray("a.b.c") << true;
        QTest::newRow("case ignored") << "*.TXT" << QByteArray("notes.txt") << true;
        QTest::newRow("case ignored beyond ASCII") << "ÄRGER*" << QByteArray("ärger.doc") << true;
        QTest::newRow("extension must end") << "*.txt" << QByteArray("a.txt.bak") << false;
        QTest::newRow("? is one character") << "?.txt" << QByteArray("ab.txt") << false;
        // The letter is three bytes in UTF-8, so ? has to count characters, not bytes.
        QTest::newRow("? on a multibyte letter") << "?.txt" << QByteArray("日.txt") << true;
        QTest::newRow("final .* needs no dot") << "read*.*" << QByteArray("readme") << true;
        // The first star takes "x" and the "a" fits; the second star must then run over "xxa" to
        // reach the "b" at the end. A matcher that settled on the first fit without widening the
        // star would fail here.
        QTest::newRow("backtracking star") << "*a*b" << QByteArray("xaxxab") << true;
        QTest::newRow("empty mask") << "" << QByteArray("x") << false;
        // File names are plain bytes, and 0x82 cannot start a UTF-8 character. Such a name must
        // still match, or the file could not be selected at all.
        QTest::newRow("not UTF-8, star") << "*" << QByteArray("\x82\xa0.txt") << true;
        QTest::newRow("not UTF-8, extension") << "*.TXT" << QByteArray("\x82\xa0.txt") << true;
        // From here on the masks hold a slash or are a dot name. They match nothing, even where
        // mask and name are equal, as "." and "." are.
        QTest::newRow("/x") << "/x" << QByteArray("x") << false;
        QTest::newRow(".") << "." << QByteArray(".") << false;
        QTest::newRow("..") << ".." << QByteArray("..") << false;
        QTest::newRow("../*") << "../*" << QByteArray("x") << false;
        QTest::newRow("sub/*") << "sub/*" << QByteArray("x") << false;
    }
    void wildcard()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        QCOMPARE(Wildcard(mask).matches(name), matches);
    }

    void findFilesTwoMasksOneList()
    {
        Tree tree;
        tree.file("a.txt");
        tree.file("b.doc");
        tree.file("A.txt");
        // Its name fits both masks, so only its folder attribute keeps it out of the list.
        tree.folder("sub.txt");
        const QByteArray dir = tree.root();
        FileList list;
        QByteArrayList seen;
        QVERIFY(FindFiles(dir, "", QStringLiteral("*.*"), kFileSelection, list,
                          [&](const QByteArray& name) { seen.append(name); }));
        // Finds a.txt and A.txt a second time. The list keeps one entry for each path, and the two
        // stay apart because paths, unlike masks, are compared with their case.
        QVERIFY(FindFiles(dir, "", QStringLiteral("*.TXT"), kFileSelection, list));
        QByteArrayList names = relativeTo(dir, list.paths());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QByteArrayList{"A.txt", "a.txt", "b.doc"}));
        std::sort(seen.begin(), seen.end());
        // The callback gets every entry of the folder, before mask and attributes choose: the dot
        // entries and the folder too. Only the first search was given one, so nothing is seen
        // twice.
        QCOMPARE(seen, (QByteArrayList{".", "..", "A.txt", "a.txt", "b.doc", "sub.txt"}));
    }

    void findFilesFirstMatchKeepsItsPlace()
    {
        Tree tree;
        tree.file("a.txt");
        tree.file("b.doc");
        const QByteArray dir = tree.root();
        FileList list;
        list.addOnce("/elsewhere/x");
        QVERIFY(FindFiles(dir, "", QStringLiteral("*.doc"), kFileSelection, list));
        QVERIFY(FindFiles(dir, "", QStringLiteral("*.*"), kFileSelection, list));
        // The second search meets b.doc again and leaves it where the first put it, so a.txt comes
        // after it. The order of the masks thus decides the order of the files.
        QCOMPARE(list.paths(), (QByteArrayList{"/elsewhere/x", dir + "b.doc", dir + "a.txt"}));
    }

    void findFilesStarNamesAndNamesWithoutExtension_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArrayList>("kept");
        QTest::newRow("*.txt") << "*.txt" << QByteArrayList{"*draft*.txt", "plain.txt"};
        // The stars in the file's name are ordinary characters there; only those of the mask are
        // wild.
        QTest::newRow("*draft*") << "*DRAFT*" << QByteArrayList{"*draft*.txt"};
        // A final dot in the mask asks for names without an extension, so the dot itself need not
        // be in the name.
        QTest::newRow("*.") << "*." << QByteArrayList{"Makefile", "README"};
        QTest::newRow("R*.") << "r*." << QByteArrayList{"README"};
    }
    void findFilesStarNamesAndNamesWithoutExtension()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArrayList, kept);
        Tree tree;
        for (const char* name : {"*draft*.txt", "plain.txt", "README", "Makefile", "notes.md"})
            tree.file(name);
        // Has no extension either, and so checks that "*." still leaves folders out.
        tree.folder("folder");
        FileList list;
        QVERIFY(FindFiles(tree.root(), "", mask, kFileSelection, list));
        QByteArrayList names = relativeTo(tree.root(), list.paths());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, kept);
    }

    void fileListKeepsFirstPlacesAcrossGrowth()
    {
        FileList list;
        QByteArrayList expected;
        for (int i = 0; i < 20000; ++i) {
            // 7919 and 20000 share no divisor, so the 20000 paths all differ but come in scattered
            // order: 0, 7919, 15838, 3757 and so on.
            const QByteArray path = "/d/" + QByteArray::number(i * 7919 % 20000);
            QVERIFY(list.addOnce(path));
            expected.append(path);
            // Every third round offers a path already in the list, taken from half way back (i / 2
            // is never past the end). This mixes refusals with growth at many sizes.
            if (i % 3 == 0)
                QVERIFY(!list.addOnce(expected.at(i / 2)));
        }
        QCOMPARE(list.paths(), expected);
        for (const QByteArray& path : std::as_const(expected))
            QVERIFY(list.contains(path));
        QVERIFY(!list.contains("/d/20000"));
        // Differs from the entry "/d/1" only in case, and so is another path.
        QVERIFY(!list.contains("/D/1"));
        list.clear();
        QVERIFY(list.isEmpty());
        QVERIFY(!list.contains(expected.first()));
        // After clear() an old path is accepted as new, so the index was emptied together with the
        // list.
        QVERIFY(list.addOnce(expected.first()));
    }

    // The index under FileList and the history: however it grows, a look-up of an entry that
    // is not there finds a free slot, and every entry put is found again.
    void slotTableLookUps_data()
    {
        // Passed on to makeRoom at each step. The small values bring the table to its tightest
        // fit, where a look-up that found no free slot would go round for ever.
        QTest::addColumn<size_t>("minimum");
        QTest::addColumn<QList<quint32>>("hashes"); // of the entries, put one after the other
        QTest::newRow("room for one, then another key") << size_t(1) << QList<quint32>{7};
        QTest::newRow("room for one, then two") << size_t(1) << QList<quint32>{1, 2};
        // All three entries share the hash 0, so the table must tell them apart by the entry, at a
        // size that a power-of-two mask would not fit.
        QTest::newRow("a smallest size that is no power of two") << size_t(3) << QList<quint32>{0, 0, 0};
        QTest::newRow("a smallest size of 1000") << size_t(1000) << QList<quint32>(700, 5);
        // A hundred entries outnumber the minimum of 64 and all share the highest hash. In the
        // last look-ups that hash plus one wraps round to 0.
        QTest::newRow("one bucket") << size_t(64) << QList<quint32>(100, 0xFFFFFFFF);
    }
    void slotTableLookUps()
    {
        QFETCH(size_t, minimum);
        QFETCH(QList<quint32>, hashes);
        // Lives until the function is left, also by a failed check, and then dismisses itself.
        const Watchdog watch("SlotTable::find");
        SlotTable table;
        for (qsizetype i = 0; i < hashes.size(); ++i) {
            // Room is made before the look-up, because the slot that find gives is only good for
            // the table as it is: growing in between could leave it pointing at the wrong place.
            table.makeRoom(size_t(i) + 1, minimum);
            // The comparison refuses every entry, so this is a look-up of something not there and
            // must end at a free slot even when all the hashes are equal.
            const size_t slot = table.find(hashes[i], [](size_t) { return false; });
            QVERIFY(!table.holds(slot));
            table.put(slot, hashes[i], size_t(i));
        }
        for (qsizetype i = 0; i < hashes.size(); ++i) {
            // With equal hashes only the entry's number picks the right one, so each look-up has
            // to go past the others.
            const size_t slot = table.find(hashes[i], [&](size_t entry) { return entry == size_t(i); });
            QVERIFY(table.holds(slot));
            QCOMPARE(table.entryAt(slot), size_t(i));
        }
        // Another key, with the hash of one that is there and with one of its own.
        for (const quint32 hash : {hashes.first(), hashes.first() + 1})
            QVERIFY(!table.holds(table.find(hash, [](size_t) { return false; })));
    }

    void findFilesSelection_data()
    {
        QTest::addColumn<quint8>("select");
        QTest::addColumn<QByteArrayList>("kept");
        // A link is judged by what it leads to: the one to a file is kept, the one to a folder is
        // not, and the dangling one leads to nothing.
        QTest::newRow("25") << kFileSelection
                            << QByteArrayList{".hidden", "link", "locked", "plain"};
        // Plain files are left out here: being free of the read-only bit, they share nothing with
        // a selection of 1.
        QTest::newRow("read-only only") << quint8(1) << QByteArrayList{"locked"};
        QTest::newRow("hidden only") << quint8(2) << QByteArrayList{".hidden"};
        // FIFOs and sockets carry the system attribute, so they show up only when it is asked for.
        QTest::newRow("system only") << quint8(4) << QByteArrayList{"pipe", "socket"};
    }
    void findFilesSelection()
    {
        QFETCH(quint8, select);
        QFETCH(QByteArrayList, kept);
        Tree tree;
        tree.file("plain");
        chmod(tree.file("locked").constData(), 0444);
        tree.file(".hidden");
        tree.fifo("pipe");
        tree.socket("socket");
        tree.folder("folder");
        tree.link("plain", "link");
        tree.link("folder", "folderlink");
        tree.link("missing", "dangling");
        FileList list;
        QVERIFY(FindFiles(tree.root(), "", QStringLiteral("*"), select, list));
        QByteArrayList names = relativeTo(tree.root(), list.paths());
        std::sort(names.begin(), names.end());
        QCOMPARE(names, kept);
    }

    // The folder searched is opened from the root on: a link at or above the root is the
    // user's choice and is followed, a link below it never (it may lead anywhere).
    void findFilesFollowsNoLinkBelowTheRoot_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QByteArrayList>("found");
        QTest::newRow("a folder below the root") << QByteArray("src/") << QByteArray("real/") << true << QByteArrayList{"x"};
        QTest::newRow("the root itself") << QByteArray("src/") << QByteArray("") << true << QByteArrayList{"top"};
        // The relative part starts with a slash here; it must still be taken as below the root and
        // not as a path from "/".
        QTest::newRow("a link below the root") << QByteArray("src/") << QByteArray("/link/") << false << QByteArrayList{};
        QTest::newRow("a link deeper below") << QByteArray("src/") << QByteArray("real/inner/") << false << QByteArrayList{};
        QTest::newRow("a file where a folder belongs") << QByteArray("src/") << QByteArray("top/") << false << QByteArrayList{};
        // The way leads to a folder that exists and can be read, so the refusal is due to the ".."
        // steps and not to a missing folder.
        QTest::newRow("a way back up") << QByteArray("src/") << QByteArray("real/../../outside/") << false << QByteArrayList{};
        QTest::newRow("the root a link") << QByteArray("srclink/") << QByteArray("real/") << true << QByteArrayList{"x"};
        QTest::newRow("a link above the root") << QByteArray("up/src/") << QByteArray("real/") << true << QByteArrayList{"x"};
    }
    void findFilesFollowsNoLinkBelowTheRoot()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, relative);
        QFETCH(bool, readable);
        QFETCH(QByteArrayList, found);
        Tree tree;
        tree.file("src/top");
        tree.file("src/real/x");
        tree.file("outside/secret");
        // A link's target counts from the folder that holds the link, so this one and the next
        // both lead to outside/, whose file must turn up in no row.
        tree.link("../outside", "src/link");
        tree.link("../../outside", "src/real/inner");
        tree.link("src", "srclink");
        // Leads to the tree's own folder, so "up/src/" is the same folder as "src/", reached over
        // a link above the root.
        tree.link(".", "up");
        FileList list;
        const QByteArray folder = JoinPath(tree.root() + root, relative);
        // A refused folder gives false and leaves the list empty; the caller can tell it from a
        // folder with no match, which gives true.
        QCOMPARE(FindFiles(tree.root() + root, relative, QStringLiteral("*"), kFileSelection, list), readable);
        QCOMPARE(relativeTo(folder, list.paths()), found);
    }

    void openFolderBelowStaysBelow_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("opened");
        QTest::newRow("the root") << QByteArray("src") << QByteArray("src") << true;
        QTest::newRow("below a root given without its slash") << QByteArray("src") << QByteArray("src/real/") << true;
        // As text, "srcother/" begins with "src", so comparing the beginnings alone would take it
        // for a folder below the root.
        QTest::newRow("beside the root, its name longer") << QByteArray("src") << QByteArray("srcother/") << false;
        QTest::newRow("above the root") << QByteArray("src/real/") << QByteArray("src/") << false;
    }
    void openFolderBelowStaysBelow()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, folder);
        QFETCH(bool, opened);
        Tree tree;
        tree.folder("src/real");
        tree.folder("src/other"); // where "srcother/" would lead if cut after "src"
        tree.folder("srcother");
        const int fd = OpenFolderBelow(tree.root() + root, tree.root() + folder, O_PATH);
        // Closed before the comparison, since a failed QCOMPARE returns at once and would leave
        // the handle open.
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(fd >= 0, opened);
    }

    void unsafeMasksSelectNothing_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::newRow("/x") << "/x";
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
        QTest::newRow("../*") << "../*";
    }
    void unsafeMasksSelectNothing()
    {
        QFETCH(QString, mask);
        Tree tree;
        tree.file("x");
        tree.file("sub/y");
        FileList list;
        int entries = 0;
        // 0xFF selects far more than the usual files, so it is the mask alone that keeps the list
        // empty. The search returns true all the same: an unusable mask is no error.
        QVERIFY(FindFiles(tree.root(), "sub/", mask, 0xFF, list, [&](const QByteArray&) { ++entries; }));
        QVERIFY2(list.isEmpty(), list.paths().join(' ').constData());
        // The three are ".", ".." and "y".
        QCOMPARE(entries, 3); // the search itself still runs
    }

    void findFilesMissingFolder()
    {
        FileList list;
        int entries = 0;
        // A folder that cannot be opened gives false, with no callback and nothing added.
        QVERIFY(!FindFiles("/nonexistent/folder/", "", QStringLiteral("*.*"), kFileSelection, list,
                           [&](const QByteArray&) { ++entries; }));
        QVERIFY(list.isEmpty());
        QCOMPARE(entries, 0);
    }

    void collectFoldersPreOrder()
    {
        Tree tree;
        tree.folder("c");
        tree.folder("a/b");
        // A hidden folder is left out with all below it, so objects/ must not appear either.
        tree.folder("a/.git/objects");
        tree.folder(".cache/x");
        tree.file("a/file.txt");
        tree.folder("B");
        QByteArrayList list;
        QByteArrayList seen;
        CollectFolders(tree.root(), list, [&](const QByteArray& folder) {
            QVERIFY(!list.contains(folder)); // seen before it is appended
            seen.append(folder);
        });
        // Each folder stands before its subfolders, and neighbours are in byte order: "B" (0x42)
        // before "a" (0x61). The folders were made in another order, with c first.
        const QByteArrayList expected{"", "B/", "a/", "a/b/", "c/"};
        QCOMPARE(relativeTo(tree.root(), list), expected);
        QCOMPARE(seen, list);
    }

    void hiddenStartFolderIsListed()
    {
        Tree tree;
        const QByteArray start = tree.folder(".config");
        tree.folder(".config/app");
        tree.folder(".config/.cache");
        QByteArrayList list;
        CollectFolders(start, list);
        // The rule about hidden names holds for the folders found, not for the one the walk starts
        // at: .config is listed, .cache inside it is not.
        QCOMPARE(list, (QByteArrayList{start, start + "app/"}));
    }

    void onlyHiddenSubfolderAddsNothing()
    {
        Tree tree;
        tree.folder(".hidden");
        tree.file("file");
        QByteArrayList list;
        // True means the folder could be read; that it gave no subfolder shows only in the list.
        QVERIFY(FindSubFolders(tree.root(), list));
        QVERIFY(list.isEmpty());
    }

    void walkGoesOnPastLinksFifosAndSockets()
    {
        Tree tree;
        tree.folder("a/inner");
        tree.folder("z");
        // Leads from a/ back to the tree's root. A walk that followed it would meet a/ again and
        // again.
        tree.link("..", "a/loop");         // a link loop
        tree.link(tree.root() + "z", "a/toz"); // a link to a folder elsewhere
        tree.link("missing", "a/dangling");
        tree.fifo("a/pipe");
        tree.socket("a/socket");
        QByteArrayList list;
        CollectFolders(tree.root(), list);
        // z/ comes after everything odd in a/, so its presence shows that the walk did not stop
        // there. It is listed once, not again as a/toz/.
        QCOMPARE(relativeTo(tree.root(), list), (QByteArrayList{"", "a/", "a/inner/", "z/"}));
    }

    void walkReachesFoldersDeeperThanAPathMayBe()
    {
        Tree tree;
        // A chain of folders longer than a path may be; each is made relative to the last.
        const QByteArray part(200, 'd');
        // Thirty parts of 200 letters and a slash make 6030 bytes, well past a PATH_MAX of 4096.
        const int depth = 30;
        // Holds an open handle for each level. Folders this deep can no longer be named by a full
        // path, so both making and removing them go through the parent's handle.
        std::vector<int> chain{open(tree.folder("deep").constData(), O_RDONLY | O_DIRECTORY)};
        for (int i = 0; i < depth; ++i) {
            if (mkdirat(chain.back(), part.constData(), 0777) != 0)
                qFatal("mkdirat");
            chain.push_back(openat(chain.back(), part.constData(), O_RDONLY | O_DIRECTORY));
        }
        // Sorts after "deep", so the walk reaches it only after coming back up from the whole
        // chain.
        tree.folder("later");
        QByteArrayList list;
        CollectFolders(tree.root(), list);
        // Removed from the bottom up: the temporary folder's own cleanup works by full paths.
        close(chain.back());
        chain.pop_back();
        // Each handle left is the parent of the level just emptied, so it removes that one and is
        // then closed itself. All this comes before the checks, because a failed check returns and
        // would leave the chain behind.
        for (; !chain.empty(); chain.pop_back()) {
            unlinkat(chain.back(), part.constData(), AT_REMOVEDIR);
            close(chain.back());
        }
        QCOMPARE(list.first(), tree.root());
        QCOMPARE(list.last(), tree.root() + "later/");
        QCOMPARE(list.size(), depth + 3); // the root, deep/, every folder of the chain, later/
        // The root is entry 0 and deep/ entry 1, so entry 31 is the thirtieth and deepest folder
        // of the chain.
        QVERIFY(list[depth + 1].size() > PATH_MAX);
    }

    void unreadableFolderContributesNoSubfolders()
    {
        Tree tree;
        tree.folder("closed/inner");
        tree.folder("open");
        chmod((tree.root() + "closed").constData(), 0);
        // Permissions do not hold root back, so the case cannot be made for that user. The mode is
        // put back before the skip, which leaves the function at once.
        if (access((tree.root() + "closed").constData(), R_OK) == 0) {
            chmod((tree.root() + "closed").constData(), 0755);
            QSKIP("this user reads every folder (root); the path-too-long case covers the case");
        }
        QByteArrayList list;
        CollectFolders(tree.root(), list);
        // Put back before the comparison: if that fails and returns, the tree must still be able
        // to remove inner/.
        chmod((tree.root() + "closed").constData(), 0755);
        // The closed folder is listed itself, because its parent names it; only what is inside
        // stays unknown.
        QCOMPARE(relativeTo(tree.root(), list), (QByteArrayList{"", "closed/", "open/"}));
    }

    // Entries read through the folder's handle are those the port's search of the full path
    // gives, folder after folder.
    void folderEntriesAsTheSearchGivesThem()
    {
        Tree tree;
        tree.folder("a/sub");
        tree.link("plain.txt", "a/link");
        tree.link("nowhere", "a/dangling");
        // The paths change folder several times (a, b, a, gone, b), so entries must not be
        // answered from the folder asked before. Missing names, a missing folder and a name that
        // is not UTF-8 are among them.
        const QByteArrayList paths{
            tree.file("a/plain.txt", "1234"), tree.file("a/.hidden"),
            tree.file("b/locked", "x"),       tree.root() + "a/missing",
            tree.root() + "a/link",           tree.root() + "a/dangling",
            tree.root() + "a/sub",            tree.file("a/old", "old"),
            tree.root() + "gone/x",           tree.file("b/\x82\xa0,comma", "sjis"),
        };
        chmod((tree.root() + "b/locked").constData(), 0444);
        // Half a second after -86401: rounding down gives -86401, cutting towards zero would give
        // -86400. UTIME_OMIT leaves the access time alone.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {-86401, 500000000}}; // before 1970
        utimensat(AT_FDCWD, (tree.root() + "a/old").constData(), times, 0);
        LinuxPort port;
        FolderEntries entries;
        // The second pass asks for everything again, after other folders have been visited, and
        // must get the same answers.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QByteArray& path : paths) {
                const std::optional<FindData> ours = entries.entryOf(path);
                const std::optional<FindData> search = port.FindFirstFile(path);
                // Both must also agree on what is not there; only then is there something to
                // compare.
                QCOMPARE(ours.has_value(), search.has_value());
                if (!ours)
                    continue;
                QCOMPARE(ours->attributes, search->attributes);
                QCOMPARE(ours->size, search->size);
                QCOMPARE(ours->lastWriteUtc, search->lastWriteUtc);
            }
        }
        QCOMPARE(entries.entryOf(tree.root() + "a/old")->lastWriteUtc, qint64(-86401));
        // The 4 bytes of the file it leads to, "1234"; the link's own size would be 9, the length
        // of "plain.txt".
        QCOMPARE(entries.entryOf(tree.root() + "a/link")->size, quint64(4));
        QVERIFY(!entries.entryOf(tree.root() + "a/dangling"));
    }

    void isFolder_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder without final /") << QByteArray("dir") << true;
        // The same folder with a slash at the end is not accepted, so callers have to strip it
        // first. "/" is refused as well, in the next test.
        QTest::newRow("folder with final /") << QByteArray("dir/") << false;
        QTest::newRow("file") << QByteArray("file") << false;
        QTest::newRow("missing") << QByteArray("missing") << false;
        QTest::newRow("link to a folder") << QByteArray("dirlink") << true;
        QTest::newRow("FIFO") << QByteArray("pipe") << false;
    }
    void isFolder()
    {
        QFETCH(QByteArray, relative);
        QFETCH(bool, folder);
        Tree tree;
        tree.folder("dir");
        tree.file("file");
        tree.link("dir", "dirlink");
        tree.fifo("pipe");
        QCOMPARE(IsFolder(tree.root() + relative), folder);
    }

    void isFolderOfRootAndEmpty()
    {
        QVERIFY(!IsFolder("/"));
        QVERIFY(!IsFolder(""));
    }

    void fileByteSize()
    {
        Tree tree;
        QCOMPARE(FileByteSize(tree.file("seven", "1234567")), 7);
        QCOMPARE(FileByteSize(tree.file("empty")), 0);
        // A missing file and a folder give 0 just as an empty file does, so 0 does not tell
        // whether the size could be read.
        QCOMPARE(FileByteSize(tree.root() + "missing"), 0);
        QCOMPARE(FileByteSize(tree.folder("folder")), 0);
        // A sparse file of 5 GiB: the size is not cut to 32 bits.
        const QByteArray big = tree.file("big");
        // 5,368,709,120 bytes; cut to 32 bits it would read as 1,073,741,824. truncate() sets the
        // size without writing the data.
        const qint64 fiveGiB = 5LL << 30;
        QVERIFY(truncate(big.constData(), fiveGiB) == 0);
        QCOMPARE(FileByteSize(big), fiveGiB);
    }

    void loadFileText()
    {
        Tree tree;
        // The length is given because the text holds a zero byte, where a plain string constructor
        // would stop. Line ends and bytes that are not UTF-8 must come back unchanged.
        const QByteArray bytes("a\0b\r\n\x82\xa0", 7);
        QCOMPARE(LoadFileText(tree.file("bytes", bytes)), bytes);
        QCOMPARE(LoadFileText(tree.file("empty")), QByteArray());
        const QByteArray large(1 << 20, 'x');
        QCOMPARE(LoadFileText(tree.file("large", large)), large);
        // A byte order mark starts the file, not its text; one further on is the text's.
        QCOMPARE(LoadFileText(tree.file("marked", "\xEF\xBB\xBF*.txt,\xEF\xBB\xBF*.c")), QByteArray("*.txt,\xEF\xBB\xBF*.c"));
    }

    void loadFileTextErrors_data()
    {
        QTest::addColumn<QByteArray>("relative");
        QTest::newRow("missing") << QByteArray("missing");
        // Opening a FIFO for reading normally waits until somebody writes, so this row would hang
        // if the file were opened without care for its kind.
        QTest::newRow("FIFO, no writer") << QByteArray("pipe");
        QTest::newRow("folder") << QByteArray("folder");
        QTest::newRow("socket") << QByteArray("socket");
    }
    void loadFileTextErrors()
    {
        QFETCH(QByteArray, relative);
        Tree tree;
        tree.fifo("pipe");
        tree.folder("folder");
        tree.socket("socket");
        const QByteArray path = tree.root() + relative;
        try {
            LoadFileText(path);
            QFAIL("no error");
        } catch (const AppError& error) {
            // The message must name the path, so that the user can tell which file could not be
            // read.
            QVERIFY2(error.message().contains(QFile::decodeName(path)), qPrintable(error.message()));
        }
    }
};

// Needs no display: only a QCoreApplication is made.
QTEST_GUILESS_MAIN(FileDirTest)
#include "tst_filedir.moc"
