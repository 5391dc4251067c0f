// Files proven on a mounted medium by name, size, and bytes compared with the source or the
// hash: what each kind of damage is told as, and a stop part way.
#include "tests/harness/MediaTestMain.h"
#include "winglue/ContentHash.h"
#include "winglue/FileProof.h"
#include "winglue/SourceFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// 307220 bytes in all: 300 KiB of fill, 17 more and the three of "end". That is 20 bytes past a
// multiple of 4096, so the file ends in a partly filled block, and its tail differs from the fill.
const QByteArray kBytes = QByteArray(300 * 1024 + 17, 'x') + "end";

// What the proof compares a file with.
enum class Against { Hash, Source, ChangedSource };

// Leaves source and sourceStamp at their defaults. giveSource fills them in for the cases that
// compare with a source.
FileToProve expected(const QByteArray& relative)
{
    FileToProve file;
    file.relative = relative;
    file.size = quint64(kBytes.size());
    file.sha256 = Sha256Of(kBytes);
    return file;
}

// A source of the file's bytes in Folder, as it was copied; changed after it with Changed.
bool giveSource(FileToProve& file, const QString& folder, Against against)
{
    if (against == Against::Hash)
        return true;
    // Slashes become underscores, so "a/b/deep.bin" is kept as "a_b_deep.bin" and needs no
    // subfolder. The replacement works on a copy because it edits in place and file.relative must
    // stay as it is.
    const QByteArray name = QFile::encodeName(folder) + '/' + QByteArray(file.relative).replace('/', '_');
    QFile source(QFile::decodeName(name));
    struct stat st;
    // The flush comes before stat, since bytes still in QFile's buffer would leave the size and
    // times in the stamp out of date.
    if (!source.open(QIODevice::WriteOnly) || source.write(kBytes) != kBytes.size() || !source.flush()
        || stat(name.constData(), &st) != 0)
        return false;
    source.close();
    file.source = name;
    // Taken before the change below, so a changed source carries the stamp it had when it was
    // copied.
    file.sourceStamp = SourceStamp(st);
    if (against == Against::ChangedSource) { // other bytes of the same size: only its hash tells
        // ReadWrite keeps the content, where WriteOnly would truncate it. Bytes 1000 to 1006 are
        // overwritten and the size stays 307220.
        if (!source.open(QIODevice::ReadWrite) || !source.seek(1000) || source.write("changed") != 7)
            return false;
        source.close();
    }
    return true;
}
}

// QVariant carries the test data, so both enums must be declared as metatypes, and the macro has
// to stand at global scope.
Q_DECLARE_METATYPE(Against)

Q_DECLARE_METATYPE(ProofOutcome)

class FileProofTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class, the digest test included.
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // libcrypto's digest is the standard one.
    void theDigestIsSha256()
    {
        QCOMPARE(Sha256Of("abc").toHex(),
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_ba);
        Sha256 hash;
        // The same three bytes fed in two pieces must give the digest of the whole.
        hash.add("a", 1);
        hash.add("bc", 2);
        QCOMPARE(hash.digest(), Sha256Of("abc"));
        QCOMPARE(hash.digest(), Sha256Of({})); // it starts afresh
    }

    // What the medium did to a file, and what the proof says of it.
    void eachDamageIsToldForWhatItIs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<ProofOutcome>("outcome");
        QTest::addColumn<Against>("against");
        const QList<std::pair<const char*, int>> kinds{{"tmpfs", TestMedium::Tmpfs}, {"ext2", TestMedium::Ext2}};
        const QList<std::pair<const char*, Against>> againsts{
            {"its hash", Against::Hash}, {"its source", Against::Source}, {"a changed source", Against::ChangedSource}};
        // The outcome depends on the damage alone, not on what the file is compared with: an
        // undamaged file is Whole even when its source has changed, because its hash still
        // matches.
        const QList<std::pair<QString, ProofOutcome>> damages{
            {u"none"_s, ProofOutcome::Whole},
            {u"removed"_s, ProofOutcome::Missing},
            {u"folder removed"_s, ProofOutcome::Missing},
            {u"cut short"_s, ProofOutcome::WrongSize},
            {u"one byte changed"_s, ProofOutcome::WrongBytes},
            {u"a link in its place"_s, ProofOutcome::Missing},
            {u"a link in its folder's place"_s, ProofOutcome::Missing},
            {u"a folder in its place"_s, ProofOutcome::Missing},
        };
        // 2 media, 3 comparisons and 8 damages give 48 rows. The values are streamed in the order
        // of the columns above.
        for (const auto& [kindName, kind] : kinds)
            for (const auto& [againstName, against] : againsts)
                for (const auto& [damage, outcome] : damages)
                    QTest::addRow("%s, against %s, %s", kindName, againstName, qPrintable(damage))
                        << kind << damage << outcome << against;
    }
    void eachDamageIsToldForWhatItIs()
    {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        QFETCH(ProofOutcome, outcome);
        QFETCH(Against, against);
        if (kind != TestMedium::Tmpfs)
            BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QTemporaryDir mounts;
        // Declared after mounts, so it is destroyed before the directory that holds its mount
        // point.
        TestMedium medium(mounts.filePath(u"m"_s), 4096, TestMedium::Kind(kind));
        const QString root = QFile::decodeName(medium.path());
        QVERIFY(QDir().mkpath(root + u"/a/b"_s) && QDir().mkpath(root + u"/elsewhere"_s));
        // This file is never damaged. It must come out Whole in each row, whatever happens to its
        // neighbour.
        QVERIFY(medium.write(u"top.bin"_s, kBytes));
        QVERIFY(medium.write(u"a/b/deep.bin"_s, kBytes));
        // The same name and bytes as the file in a/b, so a link to this folder leads to a whole
        // file and only the link itself can make it Missing.
        QVERIFY(medium.write(u"elsewhere/deep.bin"_s, kBytes));
        const QString deep = root + u"/a/b/deep.bin"_s;
        if (damage == u"removed"_s) {
            QVERIFY(QFile::remove(deep));
        } else if (damage == u"folder removed"_s) {
            QVERIFY(QDir(root + u"/a/b"_s).removeRecursively());
        } else if (damage == u"cut short"_s) {
            // The smallest cut, to 307219 bytes.
            QVERIFY(QFile::resize(deep, kBytes.size() - 1));
        } else if (damage == u"one byte changed"_s) {
            QByteArray changed = kBytes;
            // Index 200000 lies within the fill, so the byte really changes while the size does
            // not. Only reading the content can tell.
            changed[200000] = 'y';
            QVERIFY(medium.write(u"a/b/deep.bin"_s, changed));
        } else if (damage == u"a link in its place"_s) {
            QVERIFY(QFile::remove(deep));
            // The link's target holds the right bytes, so a proof that followed links would
            // wrongly say Whole. The file is removed first because QFile::link does not replace an
            // existing name.
            QVERIFY(QFile::link(root + u"/top.bin"_s, deep));
        } else if (damage == u"a link in its folder's place"_s) {
            QVERIFY(QDir(root + u"/a/b"_s).removeRecursively());
            QVERIFY(QFile::link(root + u"/elsewhere"_s, root + u"/a/b"_s));
        } else if (damage == u"a folder in its place"_s) {
            QVERIFY(QFile::remove(deep));
            QVERIFY(QDir().mkpath(deep));
        }
        std::vector<FileToProve> files{expected("top.bin"), expected("a/b/deep.bin")};
        QTemporaryDir sources;
        // By reference, as giveSource writes the source and its stamp into the entry.
        for (FileToProve& file : files)
            QVERIFY(giveSource(file, sources.path(), against));
        ProofProgress progress;
        const std::vector<ProofOutcome> outcomes = ProveFiles(medium.path(), files, progress);
        QCOMPARE(outcomes, (std::vector<ProofOutcome>{ProofOutcome::Whole, outcome}));
        // A missing file or one of the wrong size is told without reading it, so only top.bin
        // counts: 307220 bytes. Otherwise both count, 614440, which means a file with a wrong byte
        // is counted to its end and bytes read from a source are not counted.
        const qint64 read = outcome == ProofOutcome::Whole || outcome == ProofOutcome::WrongBytes ? 2 : 1;
        QCOMPARE(progress.bytes.load(), read * kBytes.size());
    }

    // Stopped, it reads no more: the files not read are told as such.
    void aStopReadsNoMore_data()
    {
        QTest::addColumn<Against>("against");
        QTest::newRow("against their hashes") << Against::Hash;
        QTest::newRow("against their sources") << Against::Source;
    }
    void aStopReadsNoMore()
    {
        QFETCH(Against, against);
        QTemporaryDir mounts;
        QTemporaryDir sources;
        TestMedium medium(mounts.filePath(u"m"_s), 4096);
        std::vector<FileToProve> files;
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            QVERIFY(medium.write(QString::fromLatin1(name), kBytes));
            files.push_back(expected(name));
            // The reference from back() is used up before the next push_back, which may move the
            // elements.
            QVERIFY(giveSource(files.back(), sources.path(), against));
        }
        ProofProgress progress;
        // Set before the call, so the result does not depend on timing.
        progress.stop = true;
        const std::vector<ProofOutcome> outcomes = ProveFiles(medium.path(), files, progress);
        // There is still one outcome for each file, and files that exist but were not reached are
        // NotRead, not Missing.
        QCOMPARE(outcomes, std::vector<ProofOutcome>(files.size(), ProofOutcome::NotRead));
        QCOMPARE(progress.bytes.load(), 0);
    }
};

// No test here shows a window, so a QCoreApplication is enough.
BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, FileProofTest)
#include "tst_fileproof.moc"
