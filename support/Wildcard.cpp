#include "support/Wildcard.h"
#include "support/CaseFold.h"

namespace {
// Glob match of Name against Mask (the mask already folded, each name character through
// Fold). A mask's "*" or "?" is a wildcard also where the name holds the same character;
// the last "*" seen is the one point to go back to.
template <class C, class Fold>
bool matchGlob(const C* m, size_t mn, const C* s, size_t sn, Fold fold)
{
    size_t mi = 0, si = 0;
    size_t starM = size_t(-1), starS = 0;
    while (si < sn) {
        if (mi < mn && m[mi] == C('*')) {
            starM = mi++;
            starS = si;
        } else if (mi < mn && (m[mi] == C('?') || m[mi] == fold(s[si]))) {
            ++mi;
            ++si;
        } else if (starM != size_t(-1)) {
            mi = starM + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (mi < mn && m[mi] == C('*'))
        ++mi;
    return mi == mn;
}

bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
}

Wildcard::Wildcard(const QString& mask)
{
    m_unsafe = mask.contains(QLatin1Char('/')) || mask == QLatin1String(".")
        || mask == QLatin1String("..");
    m_all = mask == QLatin1String("*") || mask == QLatin1String("*.*");
    const QByteArray bytes = mask.toUtf8();
    m_mask = FoldedCodePoints(bytes);
    m_ascii = isAscii(bytes);
    if (m_ascii)
        m_asciiMask = bytes.toLower();
    m_stemLength = m_mask.size();
    if (mask.endsWith(QLatin1String(".*"))) {
        m_tail = Tail::AnyExtension;
        m_stemLength -= 2;
    } else if (mask.endsWith(QLatin1String("*."))) {
        m_tail = Tail::NoExtension;
        m_stemLength -= 1;
    }
}

template <class C, class Fold>
bool Wildcard::matchesFolded(const C* mask, const C* name, size_t length, Fold fold, bool hasDot) const
{
    if (matchGlob(mask, m_mask.size(), name, length, fold))
        return true;
    switch (m_tail) {
    case Tail::AnyExtension:
        return matchGlob(mask, m_stemLength, name, length, fold);
    case Tail::NoExtension:
        return !hasDot && matchGlob(mask, m_stemLength, name, length, fold);
    case Tail::None:
        break;
    }
    return false;
}

bool Wildcard::matches(const QByteArray& name) const
{
    if (m_unsafe)
        return false;
    if (m_all)
        return true;
    // A "." byte is never part of a longer UTF-8 character.
    const bool hasDot = name.contains('.');
    // Most names and masks are ASCII: matched on the bytes, without decoding.
    if (m_ascii && isAscii(name))
        return matchesFolded(m_asciiMask.constData(), name.constData(), name.size(), asciiLower, hasDot);
    const std::u32string folded = FoldedCodePoints(name);
    return matchesFolded(m_mask.data(), folded.data(), folded.size(), [](char32_t c) { return c; },
                         hasDot);
}
