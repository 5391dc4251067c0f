/*
 * Reads single settings values straight from a file's bytes and supplies the text helpers around
 * them, from line splitting to digit grouping. ReadIniText loads the whole file on each call and
 * walks it line by line, so nothing is kept between calls. The value comes back raw: unquoting and
 * trimming are separate steps for the caller. Splitting and trimming are written once as
 * templates, which work on bytes and QString alike.
 */
#include "support/stru3.h"
#include "support/AppError.h"
#include "support/IniLines.h"
#include "support/RegularFile.h"

#include <QStringDecoder>

namespace {
// Bytes and text alike: a character's code, and a line end.
int codeOf(char c) { return static_cast<unsigned char>(c); }
int codeOf(QChar c) { return c.unicode(); }
template <class C> bool isLineEnd(C c)
{
    return codeOf(c) == '\r' || codeOf(c) == '\n';
}

template <class Text> QList<Text> splitLines(const Text& text)
{
    QList<Text> lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineEnd(text[i]))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break: without this step "a", CR LF, "b" would give an empty line between
        // "a" and "b".
        if (codeOf(text[i]) == '\r' && i + 1 < n && codeOf(text[i + 1]) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

template <class Text> Text trimBlanks(const Text& text)
{
    qsizetype b = 0, e = text.size();
    // codeOf takes a byte as unsigned; as negative chars, UTF-8 bytes from 0x80 up would count as
    // blanks and be cut.
    while (b < e && codeOf(text[b]) <= 32)
        ++b;
    while (e > b && codeOf(text[e - 1]) <= 32)
        --e;
    return text.mid(b, e - b);
}
}

QList<QByteArray> SplitLines(const QByteArray& text)
{
    return splitLines(text);
}

QStringList SplitLines(const QString& text)
{
    return splitLines(text);
}

bool KeyMatches(QByteArrayView key, QByteArrayView line)
{
    return IsSettingOf(key, line);
}

QByteArray ValueOfPair(QByteArrayView line)
{
    const qsizetype eq = line.indexOf('=');
    // Only the first "=" divides, so "a=b=c" gives "b=c"; a line without one is returned whole.
    return (eq < 0 ? line : line.sliced(eq + 1)).toByteArray();
}

QByteArray ReadIniText(const QString& fileName, const QByteArray& section,
                       const QByteArray& key, const QByteArray& defaultValue)
{
    QByteArray text;
    switch (ReadRegularFile(fileName, &text)) {
    case FileRead::Missing:
        return defaultValue;
    case FileRead::Refused:
        throw AppError(QStringLiteral("%1 を読めません").arg(fileName));
    case FileRead::Done:
        break;
    }
    // The lines the INI-file service writes: the first section of the name, its first
    // setting line of the key, up to the next header. The lines are read in place.
    QByteArray name;
    bool inSection = false;
    for (qsizetype at = 0; at < text.size();) {
        const IniLine found = IniLineAt(text, at);
        const QByteArrayView line = IniLineText(text, found);
        at = found.next;
        if (IsSectionHeader(line, &name)) {
            if (inSection)
                return defaultValue;
            inSection = SameIniName(name, section);
        } else if (inSection && KeyMatches(key, line)) {
            // The value is copied out here, since line only views text, which ends with this call.
            return ValueOfPair(line);
        }
    }
    return defaultValue;
}

QByteArray UnquoteText(const QByteArray& text, char quote)
{
    // A lone quote character passes this test too and comes out empty, as the loop starts behind
    // it.
    if (text.isEmpty() || text.front() != quote || text.back() != quote)
        return text;
    QByteArray result;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // A doubled quote stands for one and a single one ends the text: "a""b" gives a"b.
        if (text[i] != quote) {
            result += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            result += quote;
            ++i;
        } else {
            break;
        }
    }
    return result;
}

QByteArray QuoteText(const QByteArray& text, char quote)
{
    QByteArray doubled = text;
    // Inner quotes are doubled before the outer ones are added, which must stay single.
    doubled.replace(QByteArray(1, quote), QByteArray(2, quote));
    return quote + doubled + quote;
}

QString Utf8Text(const QByteArray& bytes)
{
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decode(bytes);
}

QByteArray TrimBlanks(const QByteArray& text)
{
    return trimBlanks(text);
}

QString TrimBlanks(const QString& text)
{
    return trimBlanks(text);
}

QString GroupDigits(const QString& number)
{
    QString result;
    int k = 0;
    // Works from the right and stops at the first blank, so leading padding is dropped.
    for (qsizetype n = number.size(); n >= 1 && number[n - 1] != QLatin1Char(' '); --n) {
        result.prepend(number[n - 1]);
        if (++k % 3 == 0)
            result.prepend(QLatin1Char(','));
    }
    // A comma goes in after every third character, even when no digit follows: "123" arrives here
    // as ",123" and "-123" as "-,123".
    if (result.startsWith(QLatin1Char(',')))
        result.remove(0, 1);
    else if (result.startsWith(QLatin1String("-,")))
        result.remove(1, 1);
    return result;
}
