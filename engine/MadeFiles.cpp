#include "engine/MadeFiles.h"
#include "support/CaseFold.h"

#include <QHash>

namespace {
// Never 0, which marks a free slot.
quint64 nonZero(quint64 key)
{
    return key ? key : 1;
}

// 64 bits of two 32-bit hashes of the same bytes with other seeds.
quint64 hash64(QByteArrayView bytes, size_t seed)
{
    return (quint64(quint32(qHash(bytes, seed))) << 32) | quint32(qHash(bytes, seed ^ 0x9e3779b9));
}
}

quint64 MadeFiles::keyOf(const FileIdentity& identity)
{
    const quint64 parts[2] = {quint64(identity.device), quint64(identity.inode)};
    return nonZero(hash64(QByteArrayView(reinterpret_cast<const char*>(parts), sizeof parts), 1));
}

quint64 MadeFiles::keyOf(dev_t device, const QByteArray& relative)
{
    return nonZero(hash64(FoldCase(relative), 2 + size_t(device)));
}

void MadeFiles::add(const FileIdentity& identity, const QByteArray& relative)
{
    insert(keyOf(identity));
    insert(keyOf(identity.device, relative));
}

bool MadeFiles::holds(const FileIdentity& identity, const QByteArray& relative) const
{
    return contains(keyOf(identity)) || contains(keyOf(identity.device, relative));
}

void MadeFiles::insert(quint64 key)
{
    if (4 * (m_count + 1) > 3 * m_slots.size()) { // at most three quarters full
        std::vector<quint64> old = std::exchange(m_slots, std::vector<quint64>(std::max<size_t>(1024, 2 * m_slots.size())));
        m_count = 0;
        for (const quint64 k : old)
            if (k)
                insert(k);
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == key)
            return;
        if (m_slots[i] == 0) {
            m_slots[i] = key;
            ++m_count;
            return;
        }
    }
}

bool MadeFiles::contains(quint64 key) const
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == key)
            return true;
        if (m_slots[i] == 0)
            return false;
    }
}
