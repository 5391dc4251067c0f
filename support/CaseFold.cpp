/*
 * Folds letter case in byte strings that are mostly UTF-8 but may hold invalid bytes, giving
 * either code points or bytes again. Both ways decode one sequence at a time, fold it and step
 * over it; an invalid byte is kept as a unit of its own and decoding resumes at the next byte.
 */
#include "support/CaseFold.h"

#include <QChar>

namespace {
// Decodes one UTF-8 sequence at p[i]; returns its length, or 0 when it is not valid.
int decodeUtf8(const unsigned char* p, qsizetype n, qsizetype i, char32_t* cp)
{
    const unsigned char c = p[i];
    int len;
    char32_t v;
    if (c < 0x80) { *cp = c; return 1; }
    // Lead bytes C0 and C1 are left out, since they could only begin overlong forms.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; v = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; v = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; v = c & 0x07; }
    else return 0;
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[i + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. E3 81 82 passes: 3,
    // then 0xC1, then 0x3042.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF))
        || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

void appendUtf8(QByteArray& out, char32_t v)
{
    if (v < 0x80) {
        out += char(v);
    } else if (v < 0x800) {
        out += char(0xC0 | (v >> 6));
        out += char(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += char(0xE0 | (v >> 12));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    } else {
        out += char(0xF0 | (v >> 18));
        out += char(0x80 | ((v >> 12) & 0x3F));
        out += char(0x80 | ((v >> 6) & 0x3F));
        out += char(0x80 | (v & 0x3F));
    }
}

char32_t fold(char32_t v)
{
    if (v < 0x80)
        return (v >= 'A' && v <= 'Z') ? v + 32 : v;
    // Maps one code point to one, so no letter expands into several.
    return QChar::toCaseFolded(v);
}
}

std::u32string FoldedCodePoints(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    std::u32string out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp;
        const int len = decodeUtf8(p, n, i, &cp);
        if (len == 0) {
            // Byte FF becomes 0xDCFF, a surrogate value the decoder refuses, so an invalid byte
            // cannot equal a decoded character.
            out += char32_t(0xDC00 + p[i]);
            ++i;
        } else {
            out += fold(cp);
            i += len;
        }
    }
    return out;
}

QByteArray FoldCase(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // ASCII, the common case, in two plain loops the compiler vectorizes (QByteArray's
    // toLower calls a function per byte).
    unsigned char high = 0;
    // One byte of 0x80 or more sets the top bit of the combined value and sends the whole string
    // the slow way.
    for (qsizetype i = 0; i < n; ++i)
        high |= p[i];
    if (high < 0x80) {
        QByteArray out(n, Qt::Uninitialized);
        char* o = out.data();
        for (qsizetype i = 0; i < n; ++i)
            o[i] = char(p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : p[i]);
        return out;
    }
    QByteArray out;
    // Only a first guess: folding can change the length, as the three-byte Kelvin sign becomes
    // "k".
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp;
        const int len = decodeUtf8(p, n, i, &cp);
        if (len == 0) {
            out += char(p[i]);
            ++i;
        } else {
            appendUtf8(out, fold(cp));
            i += len;
        }
    }
    return out;
}
