/*
 * Converts between a list of strings and one line of comma text. Reading moves a single index over
 * the bytes and decodes an item only once its bytes are gathered; writing puts quotes around the
 * items that reading would otherwise split, misread or drop.
 */
#include "support/CommaText.h"
#include "support/stru3.h"

namespace {
// Bytes from 0x80 up are no blanks whether char is signed or not, so multi-byte characters stay
// whole.
bool isBlank(char c) { return c >= 1 && c <= 32; }
}

QStringList ReadCommaText(const QByteArray& input)
{
    const qsizetype zero = input.indexOf('\0');
    const QByteArray text = zero < 0 ? input : input.left(zero);
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] { while (i < n && isBlank(text[i])) ++i; };
    skipBlanks();
    while (i < n) {
        QByteArray item;
        if (text[i] == '"') {
            for (++i; i < n; ++i) {
                if (text[i] != '"') {
                    item += text[i];
                } else if (i + 1 < n && text[i + 1] == '"') {
                    // A doubled quote stands for one: "a""b" in quotes reads as a"b.
                    item += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            // A quote inside an unquoted item is an ordinary character.
            while (i < n && text[i] != ',' && !isBlank(text[i]))
                item += text[i++];
        }
        items.append(Utf8Text(item));
        // No comma is needed after an item: "a"b gives the two items a and b.
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            skipBlanks();
            // A comma directly before another comma gives an empty item.
            while (i < n && text[i] == ',') {
                items.append(QString());
                ++i;
                skipBlanks();
            }
        }
    }
    return items;
}

QString WriteCommaText(const QStringList& items)
{
    QStringList parts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        // An empty last item in quotes: a final comma gives none.
        bool quote = item.isEmpty() && i == items.size() - 1;
        for (QChar c : item)
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            // The item a"b is written as "a""b".
            QString doubled = item;
            doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts.append(QLatin1Char('"') + doubled + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}
