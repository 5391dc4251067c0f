#include "support/HistoryLines.h"
#include "support/AppError.h"
#include "support/FileDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Eight bytes at a time, each word mixed in by a multiply, then a final mix; a history is
// the user's own file, so no keyed hash is needed against chosen collisions.
quint32 hashOf(QByteArrayView line)
{
    const char* p = line.data();
    qsizetype n = line.size();
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    quint64 tail = 0;
    std::memcpy(&tail, p, size_t(n));
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<quint32>(h >> 32);
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};
}

void HistoryLines::addText(QByteArrayView text)
{
    addPiece(text);
    endText();
}

void HistoryLines::addPiece(QByteArrayView piece)
{
    // Only whole lines are added. Before this piece, m_pending held no line end but perhaps
    // a final CR, held back since an LF may follow it.
    const qsizetype before = m_pending.size();
    m_pending.append(piece.data(), piece.size());
    qsizetype end = m_pending.size();
    if (end > 0 && m_pending.at(end - 1) == '\r')
        --end;
    const qsizetype first = std::max<qsizetype>(before - 1, 0);
    qsizetype cut = end;
    while (cut > first && !isLineEnd(m_pending.at(cut - 1)))
        --cut;
    if (cut == first)
        return; // no whole line yet
    addLines(QByteArrayView(m_pending.constData(), cut));
    m_pending.remove(0, cut);
}

void HistoryLines::endText()
{
    addLines(m_pending);
    m_pending = QByteArray();
}

void HistoryLines::addFile(const QByteArray& path, const std::function<bool()>& goOn)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw AppError(QStringLiteral("%1 を開けません").arg(DisplayPath(path)));
    const FileCloser closer{fd};
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // Room for the whole file at once: grown piece by piece, the tables would leave
        // their earlier copies resident.
        m_text.reserve(m_text.size() + st.st_size);
        const size_t lines = size_t(st.st_size) / kShortestLine;
        m_ends.reserve(m_ends.size() + lines);
        m_copies.reserve(m_copies.size() + lines);
    }
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n == 0)
            break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        addPiece(QByteArrayView(piece.constData(), n));
        if (goOn && !goOn()) {
            m_pending = QByteArray();
            return;
        }
    }
    if (!ok)
        throw AppError(QStringLiteral("%1 を読めません").arg(DisplayPath(path)));
    endText();
}

void HistoryLines::addLines(QByteArrayView text)
{
    const char* p = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isLineEnd(p[i]))
            continue;
        addLine(QByteArrayView(p + start, i - start));
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        addLine(QByteArrayView(p + start, n - start));
}

QByteArrayView HistoryLines::lineAt(size_t index) const
{
    const quint64 start = index == 0 ? 0 : m_ends[index - 1];
    return QByteArrayView(m_text.constData() + start, qsizetype(m_ends[index] - start));
}

size_t HistoryLines::findSlot(QByteArrayView line, quint32 hash) const
{
    return m_slots.find(hash, [&](size_t entry) { return lineAt(entry) == line; });
}

void HistoryLines::addLine(QByteArrayView line)
{
    m_slots.makeRoom(m_ends.size() + 1, 1024);
    const quint32 hash = hashOf(line);
    const size_t slot = findSlot(line, hash);
    ++m_size;
    if (m_slots.holds(slot)) {
        ++m_copies[m_slots.entryAt(slot)];
        return;
    }
    m_slots.put(slot, hash, m_ends.size());
    m_text.append(line.data(), line.size());
    m_ends.push_back(quint64(m_text.size()));
    m_copies.push_back(1);
}

bool HistoryLines::take(const QByteArray& line)
{
    if (m_slots.isEmpty())
        return false;
    const size_t slot = findSlot(line, hashOf(line));
    if (!m_slots.holds(slot))
        return false;
    quint64& copies = m_copies[m_slots.entryAt(slot)];
    if (copies == 0)
        return false;
    --copies;
    --m_size;
    return true;
}
