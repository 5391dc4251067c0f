#include "support/Wildcard.h"
#include "support/CaseFold.h"

namespace {
// Glob match of Name against Mask (both already folded by Fold where needed), with one
// backtrack point for the last "*". A final ".*" also matches a name that has no more dot.
template <class C, class Fold>
bool matchGlob(const C* m, size_t mn, const C* s, size_t sn, Fold fold)
{
    size_t mi = 0, si = 0;
    size_t starM = size_t(-1), starS = 0;
    while (si < sn) {
        if (mi < mn && (m[mi] == C('?') || m[mi] == fold(s[si]))) {
            ++mi;
            ++si;
        } else if (mi < mn && m[mi] == C('*')) {
            starM = mi++;
            starS = si;
        } else if (starM != size_t(-1)) {
            mi = starM + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (mi < mn && m[mi] == C('*'))
        ++mi;
    if (mi + 2 == mn && m[mi] == C('.') && m[mi + 1] == C('*'))
        return true;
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
}

bool Wildcard::matches(const QByteArray& name) const
{
    if (m_unsafe)
        return false;
    if (m_all)
        return true;
    // Most names and masks are ASCII: matched on the bytes, without decoding.
    if (m_ascii && isAscii(name))
        return matchGlob(m_asciiMask.constData(), m_asciiMask.size(), name.constData(),
                         name.size(), asciiLower);
    const std::u32string folded = FoldedCodePoints(name);
    return matchGlob(m_mask.data(), m_mask.size(), folded.data(), folded.size(),
                     [](char32_t c) { return c; });
}
