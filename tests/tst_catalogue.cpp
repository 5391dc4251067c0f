// The catalogue of a medium as the standard checksum tool reads it, and as the program reads
// it back: awkward names, damage it names, lines it cannot take.
#include "engine/MediumCatalogue.h"
#include "winglue/ContentHash.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Each name strains the line format in its own way: a space at either end, a leading #, bytes
// beyond ASCII, or a backslash, line feed or carriage return that must be escaped to keep a name
// on one line.
const QList<QByteArray> kNames{
    "plain.txt", "a/b/deep.bin", "with space.txt", "back\\slash", "line\nfeed", "carriage\rreturn",
    "写真/日本語.jpg", "#hash first", " leading space", "trailing space ",
};

// Contents derive from the name, so files differ and a size can be worked out: plain.txt gives 13
// + 9 = 22 bytes.
QByteArray bytesOf(const QByteArray& name)
{
    return "the bytes of " + name;
}

Catalogue catalogueOf(const QList<QByteArray>& names)
{
    Catalogue c;
    c.kind = RecordKind::DiffCopy;
    c.startUtc = 1798200000;
    // The tab must survive reading back, though tabs also separate fields in the catalogue.
    c.sourceFolder = "/home/u/my\tfolder";
    c.medium = 3;
    c.label = u"USB STICK"_s;
    c.uuid = u"1234-ABCD"_s;
    // Size and time both follow the name's length, plain.txt getting 22 and 1700000009, so values
    // swapped between names of different lengths would show.
    for (const QByteArray& name : names)
        c.files.append({name, quint64(bytesOf(name).size()), 1700000000 + name.size(), Sha256Of(bytesOf(name))});
    return c;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Names such as a/b/deep.bin need their parent folders first; if these cannot be made, the
    // open below fails and the result is false.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs the checksum tool on the catalogue from Root: its exit status and what it said.
std::pair<int, QByteArray> checkWithTool(const QString& root, const QString& catalogue)
{
    QProcess tool;
    // The catalogue holds relative names, which the tool resolves against its working directory.
    tool.setWorkingDirectory(root);
    // Without --strict a badly formatted line only draws a warning and the exit status could still
    // be 0.
    tool.start(u"sha256sum"_s, {u"-c"_s, u"--strict"_s, catalogue});
    tool.waitForFinished();
    return {tool.exitCode(), tool.readAllStandardOutput() + tool.readAllStandardError()};
}
}

class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void itsNameTellsTheRunAndTheMedium()
    {
        const QByteArray name = CatalogueName(RecordKind::Copy, 1798200000, 2);
        // The time in the name is UTC: 1798200000 is noon on 25 December 2026.
        QCOMPARE(name, "brindlemar-2026-12-25_12-00-00-copy-2.sha256"_ba);
        QVERIFY(IsCatalogueName(name));
        QVERIFY(name != CatalogueName(RecordKind::Copy, 1798200001, 2));
        QVERIFY(!IsCatalogueName("notes.sha256"));
    }

    // The checksum tool takes it as it stands, and the program reads back what it wrote.
    void theToolPassesAGoodMediumAndItReadsBack()
    {
        QTemporaryDir root;
        const Catalogue written = catalogueOf(kNames);
        for (const QByteArray& name : kNames)
            QVERIFY(writeFile(root.filePath(QFile::decodeName(name)), bytesOf(name)));
        QVERIFY(writeFile(root.filePath(u"cat.sha256"_s), FormatCatalogue(written)));
        const auto [status, said] = checkWithTool(root.path(), u"cat.sha256"_s);
        QVERIFY2(status == 0, said.constData());
        // The count shows that all ten names were checked, since an exit status of 0 does not tell
        // how many were.
        QCOMPARE(said.count(": OK\n"), kNames.size());

        // Starts at -1 so that the 0 expected below must come from the parser.
        int damaged = -1;
        const std::optional<Catalogue> read = ParseCatalogue(FormatCatalogue(written), &damaged);
        QVERIFY(read);
        QCOMPARE(damaged, 0);
        QCOMPARE(read->kind, written.kind);
        QCOMPARE(read->startUtc, written.startUtc);
        QCOMPARE(read->sourceFolder, written.sourceFolder);
        QCOMPARE(read->medium, written.medium);
        QCOMPARE(read->label, written.label);
        QCOMPARE(read->uuid, written.uuid);
        // Must hold before the loop, which indexes both lists by the same i.
        QCOMPARE(read->files.size(), written.files.size());
        for (qsizetype i = 0; i < written.files.size(); ++i) {
            QCOMPARE(read->files[i].relative, written.files[i].relative);
            QCOMPARE(read->files[i].size, written.files[i].size);
            QCOMPARE(read->files[i].lastWriteUtc, written.files[i].lastWriteUtc);
            QCOMPARE(read->files[i].sha256, written.files[i].sha256);
        }
    }

    // On a bad medium the tool names every damaged and every missing file.
    void theToolNamesWhatIsDamagedOrMissing()
    {
        QTemporaryDir root;
        for (const QByteArray& name : kNames)
            QVERIFY(writeFile(root.filePath(QFile::decodeName(name)), bytesOf(name)));
        QVERIFY(writeFile(root.filePath(u"cat.sha256"_s), FormatCatalogue(catalogueOf(kNames))));
        // Changed only after the catalogue was written, so the digest there is still that of the
        // first bytes.
        QVERIFY(writeFile(root.filePath(u"a/b/deep.bin"_s), "other bytes"));
        QVERIFY(QFile::remove(root.filePath(u"with space.txt"_s)));
        const auto [status, said] = checkWithTool(root.path(), u"cat.sha256"_s);
        QCOMPARE(status, 1);
        QVERIFY2(said.contains("a/b/deep.bin: FAILED\n"), said.constData());
        QVERIFY2(said.contains("with space.txt: FAILED open or read"), said.constData());
        QCOMPARE(said.count(": OK\n"), kNames.size() - 2);
    }

    // A line that is damaged is left out and counted; the others are read.
    void damagedLinesAreCounted_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<QByteArray>("with");
        QTest::newRow("one space after the digest") << "  plain.txt"_ba << " plain.txt"_ba;
        // 22 is the size of plain.txt; the other two files have 23 and 18 bytes, so this hits its
        // line alone.
        QTest::newRow("size not a number") << "\t22\t"_ba << "\tx2\t"_ba;
        QTest::newRow("a digest without its file line") << "# file\t22\t"_ba << "# elif\t22\t"_ba;
        // In the text the name's single backslash stands doubled; \q is no escape.
        QTest::newRow("a bad escape") << "back\\\\slash"_ba << "back\\qslash"_ba;
    }
    void damagedLinesAreCounted()
    {
        QFETCH(QByteArray, damage);
        QFETCH(QByteArray, with);
        QByteArray text = FormatCatalogue(catalogueOf({"plain.txt", "back\\slash", "other"}));
        // A pattern that no longer occurs would make indexOf give -1, so a change of format stops
        // the test here.
        QVERIFY(text.contains(damage));
        text.replace(text.indexOf(damage), damage.size(), with);
        int damaged = 0;
        const std::optional<Catalogue> read = ParseCatalogue(text, &damaged);
        QVERIFY(read);
        QCOMPARE(damaged, 1);
        QCOMPARE(read->files.size(), 2);
        // No row damages the last file, so finding it shows that reading went on past the damage.
        QCOMPARE(read->files.last().relative, "other"_ba);
    }

    void otherTextIsNoCatalogue()
    {
        QVERIFY(!ParseCatalogue("9f86d081  plain.txt\n"));
        QVERIFY(!ParseCatalogue({}));
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
