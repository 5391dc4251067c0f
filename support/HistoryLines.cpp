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
    const qsizetype before = m_pending.size();
    m_pending.append(piece.data(), piece.size());
    addPendingLines(before);
}

void HistoryLines::addPendingLines(qsizetype before)
{
    // Only whole lines are added. Before the new piece, m_pending held no line end but
    // perhaps a final CR, held back since an LF may follow it.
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
    // Moved to the front by hand: the buffer keeps its place and room for the next piece.
    const qsizetype rest = m_pending.size() - cut;
    std::memmove(m_pending.data(), m_pending.constData() + cut, size_t(rest));
    m_pending.truncate(rest);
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
    while (ok) {
        // Each piece is read straight after the text held back from the one before.
        const qsizetype before = m_pending.size();
        m_pending.resize(before + kPieceBytes);
        const ssize_t n = ::read(fd, m_pending.data() + before, kPieceBytes);
        m_pending.resize(before + std::max<ssize_t>(n, 0));
        if (n == 0)
            break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        addPendingLines(before);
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
    if (text.isEmpty())
        return;
    // A batch of lines is hashed and its slots fetched before any is added: the look-ups,
    // each a likely cache miss in a large table, then wait for memory together.
    struct Hashed {
        QByteArrayView line;
        quint32 hash;
    };
    Hashed batch[kBatch];
    int batched = 0;
    const auto addBatch = [&] {
        m_slots.makeRoom(m_ends.size() + size_t(batched), 1024);
        for (int i = 0; i < batched; ++i)
            m_slots.prefetch(batch[i].hash);
        for (int i = 0; i < batched; ++i)
            addLine(batch[i].line, batch[i].hash);
        batched = 0;
    };
    const auto add = [&](QByteArrayView line) {
        batch[batched++] = {line, hashOf(line)};
        if (batched == kBatch)
            addBatch();
    };
    // The next CR and the next LF, each found once: null when there is none further.
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto nextOf = [&](char c, const char* from) {
        return static_cast<const char*>(std::memchr(from, c, size_t(end - from)));
    };
    const char* cr = nextOf('\r', p);
    const char* lf = nextOf('\n', p);
    while (cr || lf) {
        const char* lineEnd = !cr ? lf : !lf ? cr : std::min(cr, lf);
        add(QByteArrayView(p, lineEnd - p));
        p = lineEnd + (lineEnd == cr && lineEnd + 1 == lf ? 2 : 1);
        if (cr && cr < p)
            cr = nextOf('\r', p);
        if (lf && lf < p)
            lf = nextOf('\n', p);
    }
    if (p < end)
        add(QByteArrayView(p, end - p));
    addBatch();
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

void HistoryLines::addLine(QByteArrayView line, quint32 hash)
{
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

bool HistoryLines::take(QByteArrayView line)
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
