#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// A file mask with the wildcards "*" (any run) and "?" (one character), matched without
// regard to case; the mask's "*" and "?" are wildcards whatever the name holds. "*" and
// "*.*" match every name; a final ".*" also matches the name without it ("a.*" takes "a");
// a mask ending in "*." matches the names without an extension ("data*." takes "data1").
class Wildcard {
public:
    explicit Wildcard(const QString& mask);
    // A mask that holds "/" or is "." or ".." selects nothing.
    bool selectsNothing() const { return m_unsafe; }
    bool matches(const QByteArray& name) const;

private:
    // What a mask's end adds to the plain match.
    enum class Tail { None, AnyExtension, NoExtension };
    template <class C, class Fold>
    bool matchesFolded(const C* mask, const C* name, size_t length, Fold fold, bool hasDot) const;

    std::u32string m_mask;      // folded code points
    QByteArray m_asciiMask;     // lower case, when the mask is ASCII
    bool m_ascii = false;
    bool m_unsafe = false;
    bool m_all = false;
    Tail m_tail = Tail::None;
    size_t m_stemLength = 0;    // the mask without the tail's ".*" or "."
};
