#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// A file mask with the wildcards "*" (any run) and "?" (one character), matched without
// regard to case; "*.*" matches every name, also one without a dot.
class Wildcard {
public:
    explicit Wildcard(const QString& mask);
    // A mask that holds "/" or is "." or ".." selects nothing.
    bool selectsNothing() const { return m_unsafe; }
    bool matches(const QByteArray& name) const;

private:
    std::u32string m_mask;      // folded code points
    QByteArray m_asciiMask;     // lower case, when the mask is ASCII
    bool m_ascii = false;
    bool m_unsafe = false;
    bool m_all = false;
};
