// Files proven on a mounted medium by name, size and hash: what each kind of damage is told
// as, and a stop part way.
#include "tests/harness/MediaTestMain.h"
#include "winglue/ContentHash.h"
#include "winglue/FileProof.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kBytes = QByteArray(300 * 1024 + 17, 'x') + "end";

FileToProve expected(const QByteArray& relative)
{
    return {relative, quint64(kBytes.size()), Sha256Of(kBytes)};
}
}

Q_DECLARE_METATYPE(ProofOutcome)

class FileProofTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    // libcrypto's digest is the standard one.
    void theDigestIsSha256()
    {
        QCOMPARE(Sha256Of("abc").toHex(),
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_ba);
        Sha256 hash;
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
        const QList<std::pair<const char*, int>> kinds{{"tmpfs", TestMedium::Tmpfs}, {"ext2", TestMedium::Ext2}};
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
        for (const auto& [kindName, kind] : kinds)
            for (const auto& [damage, outcome] : damages)
                QTest::addRow("%s, %s", kindName, qPrintable(damage)) << kind << damage << outcome;
    }
    void eachDamageIsToldForWhatItIs()
    {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        QFETCH(ProofOutcome, outcome);
        if (kind != TestMedium::Tmpfs)
            BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        QTemporaryDir mounts;
        TestMedium medium(mounts.filePath(u"m"_s), 4096, TestMedium::Kind(kind));
        const QString root = QFile::decodeName(medium.path());
        QVERIFY(QDir().mkpath(root + u"/a/b"_s) && QDir().mkpath(root + u"/elsewhere"_s));
        QVERIFY(medium.write(u"top.bin"_s, kBytes));
        QVERIFY(medium.write(u"a/b/deep.bin"_s, kBytes));
        QVERIFY(medium.write(u"elsewhere/deep.bin"_s, kBytes));
        const QString deep = root + u"/a/b/deep.bin"_s;
        if (damage == u"removed"_s) {
            QVERIFY(QFile::remove(deep));
        } else if (damage == u"folder removed"_s) {
            QVERIFY(QDir(root + u"/a/b"_s).removeRecursively());
        } else if (damage == u"cut short"_s) {
            QVERIFY(QFile::resize(deep, kBytes.size() - 1));
        } else if (damage == u"one byte changed"_s) {
            QByteArray changed = kBytes;
            changed[200000] = 'y';
            QVERIFY(medium.write(u"a/b/deep.bin"_s, changed));
        } else if (damage == u"a link in its place"_s) {
            QVERIFY(QFile::remove(deep));
            QVERIFY(QFile::link(root + u"/top.bin"_s, deep));
        } else if (damage == u"a link in its folder's place"_s) {
            QVERIFY(QDir(root + u"/a/b"_s).removeRecursively());
            QVERIFY(QFile::link(root + u"/elsewhere"_s, root + u"/a/b"_s));
        } else if (damage == u"a folder in its place"_s) {
            QVERIFY(QFile::remove(deep));
            QVERIFY(QDir().mkpath(deep));
        }
        const std::vector<FileToProve> files{expected("top.bin"), expected("a/b/deep.bin")};
        ProofProgress progress;
        const std::vector<ProofOutcome> outcomes = ProveFiles(medium.path(), files, progress);
        QCOMPARE(outcomes, (std::vector<ProofOutcome>{ProofOutcome::Whole, outcome}));
        const qint64 read = outcome == ProofOutcome::Whole || outcome == ProofOutcome::WrongBytes ? 2 : 1;
        QCOMPARE(progress.bytes.load(), read * kBytes.size());
    }

    // Stopped, it reads no more: the files not read are told as such.
    void aStopReadsNoMore()
    {
        QTemporaryDir mounts;
        TestMedium medium(mounts.filePath(u"m"_s), 4096);
        std::vector<FileToProve> files;
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            QVERIFY(medium.write(QString::fromLatin1(name), kBytes));
            files.push_back(expected(name));
        }
        ProofProgress progress;
        progress.stop = true;
        const std::vector<ProofOutcome> outcomes = ProveFiles(medium.path(), files, progress);
        QCOMPARE(outcomes, std::vector<ProofOutcome>(files.size(), ProofOutcome::NotRead));
        QCOMPARE(progress.bytes.load(), 0);
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, FileProofTest)
#include "tst_fileproof.moc"
