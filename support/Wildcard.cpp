#include "support/Wildcard.h"
#include "support/CaseFold.h"

namespace {
bool matchFrom(const std::u32string& m, size_t mi, const std::u32string& s, size_t si)
{
    // Iterative glob with one backtrack point for the last "*".
    size_t starM = std::u32string::npos, starS = 0;
    while (si < s.size()) {
        if (mi < m.size() && (m[mi] == U'?' || m[mi] == s[si])) {
            ++mi;
            ++si;
        } else if (mi < m.size() && m[mi] == U'*') {
            starM = mi++;
            starS = si;
        } else if (starM != std::u32string::npos) {
            mi = starM + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == U'*')
        ++mi;
    // A final ".*" also matches a name that has no more dot.
    if (mi + 2 == m.size() && m[mi] == U'.' && m[mi + 1] == U'*')
        return true;
    return mi == m.size();
}
}

Wildcard::Wildcard(const QString& mask)
{
    m_unsafe = mask.contains(QLatin1Char('/')) || mask == QLatin1String(".")
        || mask == QLatin1String("..");
    m_all = mask == QLatin1String("*") || mask == QLatin1String("*.*");
    m_mask = FoldedCodePoints(mask.toUtf8());
}

bool Wildcard::matches(const QByteArray& name) const
{
    if (m_unsafe)
        return false;
    if (m_all)
        return true;
    return matchFrom(m_mask, 0, FoldedCodePoints(name), 0);
}
