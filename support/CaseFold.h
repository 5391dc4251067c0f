#pragma once
#include <QByteArray>
#include <string>

// Letter case folding of file-system bytes. Valid UTF-8 is folded character by character;
// bytes that are not valid UTF-8 (old Shift-JIS names) are kept as they are, so two
// different names never fold to the same text unless they differ only in case.

// The code points of a byte string, folded; an invalid byte b becomes U+DC00 + b.
std::u32string FoldedCodePoints(const QByteArray& bytes);
// The folded bytes (ASCII fast path).
QByteArray FoldCase(const QByteArray& bytes);
