// File masks against a plain recursive matcher: "*" and "?" of the mask are wildcards
// whatever the name holds, case is ignored, "*" and "*.*" take every name, a final ".*"
// also takes the name without it, and a mask ending in "*." takes the names without an
// extension.
#include "support/CaseFold.h"
#include "support/Wildcard.h"

#include <QTest>

namespace {
using Text = std::u32string;

// '*' any run, '?' one character, anything else itself.
bool globAt(const Text& mask, size_t m, const Text& name, size_t n)
{
    // A mask that is used up matches only if the name is used up too.
    if (m == mask.size())
        return n == name.size();
    // The star first takes nothing; if the rest then fails, it takes one character and stays in
    // place. For a*b against axxb it takes x twice before b meets b. The number of tries grows
    // quickly with more stars, which the short strings here can bear.
    if (mask[m] == U'*')
        return globAt(mask, m + 1, name, n) || (n < name.size() && globAt(mask, m, name, n + 1));
    // Only the mask's characters are tested for being wildcards, so a star or question mark in the
    // name is an ordinary character.
    return n < name.size() && (mask[m] == U'?' || mask[m] == name[n])
        && globAt(mask, m + 1, name, n + 1);
}

bool glob(const Text& mask, const Text& name)
{
    return globAt(mask, 0, name, 0);
}

// The size is compared first because the unsigned subtraction would wrap round for a text shorter
// than the tail.
bool endsWith(const Text& text, const Text& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Tries the rules from the narrowest to the widest: refused masks, masks that take everything, the
// plain match, then the two special endings. The plain match has to come before the endings, since
// it is what lets "*." take "file.", a name with a dot in it.
bool reference(const QString& mask, const QByteArray& name)
{
    if (mask.contains(QLatin1Char('/')) || mask == QLatin1String(".") || mask == QLatin1String(".."))
        return false;
    // Taken by itself because the plain match would want a dot in the name for *.*, and README has
    // none.
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    // Both sides are folded alike and matched by code points, so that ? takes one character and
    // not one byte of it.
    const Text m = FoldedCodePoints(mask.toUtf8());
    const Text n = FoldedCodePoints(name);
    if (glob(m, n))
        return true;
    // Drops both characters of the ending: a.* becomes a, which takes A but not ab.
    if (endsWith(m, U".*"))
        return glob(m.substr(0, m.size() - 2), n);
    // Drops the dot alone and keeps the star: data*. becomes data*, which takes DATA2024. A name
    // with a dot anywhere, such as .profile, is refused.
    if (endsWith(m, U"*."))
        return n.find(U'.') == Text::npos && glob(m.substr(0, m.size() - 1), n);
    return false;
}

// Every string of up to Length pieces of the alphabet.
QList<QByteArray> allStrings(const QByteArrayList& alphabet, int length)
{
    // Builds the strings level by level, the empty one first. Each round extends the strings of
    // the round before by each piece: 5 pieces and length 4 give 1 + 5 + 25 + 125 + 625 = 781
    // strings.
    QList<QByteArray> out{QByteArray()};
    for (qsizetype from = 0, level = 0; level < length; ++level) {
        // The end is fixed before the loop because the list grows inside it; otherwise the new
        // strings would be extended in the same round.
        const qsizetype to = out.size();
        for (qsizetype i = from; i < to; ++i)
            for (const QByteArray& piece : alphabet)
                out.append(out.at(i) + piece);
        from = to;
    }
    return out;
}
}

class WildcardTest : public QObject {
    Q_OBJECT
private slots:
    // The folding that wildcards and the names on a medium are compared by.
    void foldCase_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("folded");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The characters next to A, Z, a and z in ASCII show up a range that is one too wide.
        QTest::newRow("ASCII letters and their neighbours") << QByteArray("@AZ[`az{09,\r\n") << QByteArray("@az[`az{09,\r\n");
        // For the Greek letter both bytes change, ce a3 to cf 83, so folding the last byte alone
        // would not do.
        QTest::newRow("beyond ASCII") << QByteArray("/\xc3\x84X\xce\xa3") << QByteArray("/\xc3\xa4x\xcf\x83");
        // Bytes that form no UTF-8 come through unchanged, while the ASCII letters around them are
        // still folded.
        QTest::newRow("not UTF-8: kept") << QByteArray("A\x82\xa0Z\xff") << QByteArray("a\x82\xa0z\xff");
        QTest::newRow("long ASCII") << QByteArray(1000, 'Q') + "Z" << QByteArray(1000, 'q') + "z";
    }
    void foldCase()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, folded);
        QCOMPARE(FoldCase(text), folded);
    }

    void cases_data()
    {
        // A plain literal put into a row arrives as a QString, which suits the mask. Names are
        // bytes, since a name need not be UTF-8.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star of a name before the extension") << "*.txt" << QByteArray("*draft*.txt") << true;
        QTest::newRow("star of a name in the middle") << "a*b" << QByteArray("a*xb") << true;
        QTest::newRow("name of stars, mask letters") << "*x" << QByteArray("**") << false;
        QTest::newRow("star against a lone star") << "*" << QByteArray("*") << true;
        QTest::newRow("?* against a star") << "?*" << QByteArray("*") << true;
        QTest::newRow("a*b*c over stars") << "a*b*c" << QByteArray("a*b*xc") << true;
        QTest::newRow("star of the mask, case") << "*DRAFT*" << QByteArray("x*draft*") << true;
        QTest::newRow("? against a question mark") << "a?c" << QByteArray("a?c") << true;
        QTest::newRow("? is one character") << "??" << QByteArray("a") << false;
        QTest::newRow("? is not two") << "?.txt" << QByteArray("ab.txt") << false;
        QTest::newRow("? is not none") << "a?" << QByteArray("a") << false;
        QTest::newRow("*. takes a name without a dot") << "*." << QByteArray("README") << true;
        QTest::newRow("*. leaves an extension") << "*." << QByteArray("notes.txt") << false;
        QTest::newRow("*. leaves a hidden file") << "*." << QByteArray(".profile") << false;
        QTest::newRow("*. takes a name ending in a dot") << "*." << QByteArray("file.") << true;
        QTest::newRow("data*. without a dot") << "data*." << QByteArray("DATA2024") << true;
        QTest::newRow("data*. with an extension") << "data*." << QByteArray("data.csv") << false;
        QTest::newRow("data*. needs its start") << "data*." << QByteArray("mydata") << false;
        QTest::newRow("*. beyond ASCII") << "*." << QByteArray("日本") << true;
        QTest::newRow("*.* takes a star name") << "*.*" << QByteArray("*") << true;
        QTest::newRow("final .* without a dot") << "a.*" << QByteArray("A") << true;
        QTest::newRow("final .* with an extension") << "a.*" << QByteArray("a.b") << true;
        QTest::newRow("final .* needs the stem") << "a.*" << QByteArray("ab") << false;
        QTest::newRow("final .* after a star name") << "*a.*" << QByteArray("x*a") << true;
        QTest::newRow("star beyond ASCII") << "*日*" << QByteArray("a*日.txt") << true;
        QTest::newRow("case beyond ASCII with a star") << "Ä*" << QByteArray("ä*x") << true;
        QTest::newRow("not UTF-8 with a star") << "*.TXT" << QByteArray("*\x82\xa0.txt") << true;
        QTest::newRow("unsafe mask") << "a/*" << QByteArray("a") << false;
    }
    void cases()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        // sameAsTheReference relies on the reference alone, so this table is what vouches for it.
        QCOMPARE(reference(mask, name), matches); // the table and the reference agree
        QCOMPARE(Wildcard(mask).matches(name), matches);
    }

    // Every short mask against every short name of a small alphabet.
    void sameAsTheReference_data()
    {
        QTest::addColumn<QByteArrayList>("maskAlphabet");
        QTest::addColumn<int>("maskLength");
        QTest::addColumn<QByteArrayList>("nameAlphabet");
        QTest::addColumn<int>("nameLength");
        // 3906 masks against 780 names, about three million pairs. The letters differ in case
        // between the alphabets, so they match only through folding.
        QTest::newRow("ASCII") << QByteArrayList{"*", "?", ".", "a", "B"} << 5
                               << QByteArrayList{"*", "?", ".", "A", "b"} << 4;
        // \xb1 alone is not UTF-8, so many of these names cannot be decoded as a whole.
        QTest::newRow("beyond ASCII") << QByteArrayList{"*", "?", ".", "Ä", "x"} << 4
                                      << QByteArrayList{"*", ".", "ä", "X", "\xb1"} << 4;
    }
    void sameAsTheReference()
    {
        QFETCH(QByteArrayList, maskAlphabet);
        QFETCH(int, maskLength);
        QFETCH(QByteArrayList, nameAlphabet);
        QFETCH(int, nameLength);
        // allStrings puts the empty string first, so leaving out one element removes it.
        const QList<QByteArray> names = allStrings(nameAlphabet, nameLength).mid(1); // no empty name
        QStringList wrong;
        int compared = 0;
        for (const QByteArray& maskBytes : allStrings(maskAlphabet, maskLength)) {
            const QString mask = QString::fromUtf8(maskBytes);
            const Wildcard wildcard(mask);
            for (const QByteArray& name : names) {
                ++compared;
                const bool expected = reference(mask, name);
                // Ten mismatches are enough for the message; the comparison still goes on through
                // all pairs.
                if (wildcard.matches(name) != expected && wrong.size() < 10)
                    wrong.append(QStringLiteral("%1 %2 %3").arg(mask, QString::fromUtf8(name),
                                                                expected ? QStringLiteral("should match")
                                                                         : QStringLiteral("should not match")));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // Guards against empty lists, with which the test would pass without comparing anything.
        QVERIFY(compared > 10000);
    }
};

QTEST_GUILESS_MAIN(WildcardTest)
#include "tst_wildcard.moc"
