#include "engine/RecordSearch.h"
#include "support/FileDir.h"

#include <array>

namespace {
bool isAscii(QByteArrayView text)
{
    for (char c : text)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Bytes to ASCII lower case.
constexpr std::array<uchar, 256> kLower = [] {
    std::array<uchar, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

// The characters beyond ASCII that fold to an ASCII letter (the Kelvin sign to "k", ...), in
// UTF-8: a path without them holds an ASCII text only as ASCII bytes.
const QByteArrayList& foldingToAscii()
{
    static const QByteArrayList characters = [] {
        QByteArrayList found;
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && QChar::toCaseFolded(c) < 0x80)
                found.append(QString::fromUcs4(&c, 1).toUtf8());
        return found;
    }();
    return characters;
}

bool foldsToAscii(QByteArrayView path)
{
    for (const QByteArray& c : foldingToAscii())
        if (path.contains(c))
            return true;
    return false;
}

// Whether Path holds Folded (lower-case ASCII) in any ASCII letter case.
bool holdsAscii(QByteArrayView path, QByteArrayView folded)
{
    const qsizetype n = folded.size();
    const uchar first = uchar(folded[0]);
    for (qsizetype i = 0; i + n <= path.size(); ++i) {
        if (kLower[uchar(path[i])] != first)
            continue;
        qsizetype k = 1;
        while (k < n && kLower[uchar(path[i + k])] == uchar(folded[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}
}

RecordPathFilter::RecordPathFilter(const QString& text) : m_text(text)
{
    // Letter case is compared as case-folded UTF-16, character by character: a path of ASCII
    // can hold the text only when the text folds to ASCII.
    const QString folded = text.toCaseFolded();
    bool ascii = true;
    for (QChar c : folded)
        ascii = ascii && c.unicode() < 0x80;
    m_asciiCanHold = ascii;
    if (ascii)
        m_folded = folded.toLatin1();
    (void)foldingToAscii(); // made once, before the search
}

bool RecordPathFilter::Holds(QByteArrayView path) const
{
    if (m_text.isEmpty())
        return true;
    if (!path.contains('\\') && isAscii(path))
        return m_asciiCanHold && holdsAscii(path, m_folded);
    if (m_asciiCanHold && !path.contains('\\') && path.isValidUtf8() && !foldsToAscii(path))
        return holdsAscii(path, m_folded);
    const QByteArray bytes = UnescapeRecordField(path.toByteArray());
    return DisplayPath(bytes).contains(m_text, Qt::CaseInsensitive);
}

void SearchMediaRecords(const QString& folder, const QString& text, qint64 kept,
                        const std::function<void(FoundRun)>& found, const RecordWanted& wanted)
{
    const RecordPathFilter filter(text);
    qint64 left = kept;
    for (const QString& path : MediaRecordFiles(folder)) {
        if (wanted && !wanted())
            return;
        QList<RecordedFile> files;
        bool cut = false;
        std::optional<RecordedRun> run;
        if (text.isEmpty()) {
            run = ScanMediaRecord(path, {}, wanted);
        } else {
            run = ScanMediaRecord(path, [&](const RecordFileLine& line) {
                if (cut || !filter.Holds(line.path))
                    return;
                if (files.size() < left)
                    files.append(line.file());
                else
                    cut = true;
            }, wanted);
        }
        if (!run || (!text.isEmpty() && files.isEmpty() && !cut))
            continue;
        left -= files.size();
        run->files = std::move(files);
        found({std::move(*run), cut});
        if (cut)
            return;
    }
}
