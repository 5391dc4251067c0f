#include "support/stru3.h"
#include "support/AppError.h"
#include "support/RegularFile.h"


QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    const char* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\r' && p[i] != '\n')
            continue;
        lines.append(QByteArray(p + start, i - start));
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QByteArray(p + start, n - start));
    return lines;
}

bool KeyMatches(const QByteArray& key, const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    const QByteArray keyPart = eq < 0 ? QByteArray() : line.left(eq);
    return keyPart == key;
}

QByteArray ValueOfPair(const QByteArray& line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.mid(eq + 1);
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
    const QList<QByteArray> lines = SplitLines(text);
    const QByteArray header = '[' + section + ']';
    qsizetype i = lines.indexOf(header);
    if (i < 0)
        return defaultValue;
    for (++i; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith('['))
            return defaultValue;
        if (KeyMatches(key, line))
            return ValueOfPair(line);
    }
    return defaultValue;
}

QByteArray UnquoteText(const QByteArray& text, char quote)
{
    if (text.isEmpty() || text.front() != quote || text.back() != quote)
        return text;
    QByteArray result;
    for (qsizetype i = 1; i < text.size(); ++i) {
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
    doubled.replace(QByteArray(1, quote), QByteArray(2, quote));
    return quote + doubled + quote;
}

QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    return text.mid(b, e - b);
}

QString GroupDigits(const QString& number)
{
    QString result;
    int k = 0;
    for (qsizetype n = number.size(); n >= 1 && number[n - 1] != QLatin1Char(' '); --n) {
        result.prepend(number[n - 1]);
        if (++k % 3 == 0)
            result.prepend(QLatin1Char(','));
    }
    if (result.startsWith(QLatin1Char(',')))
        result.remove(0, 1);
    else if (result.startsWith(QLatin1String("-,")))
        result.remove(1, 1);
    return result;
}
