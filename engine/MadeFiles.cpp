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

void MadeFiles::add(const FileIdentity& identity, const QByteArray& relative, bool byName)
{
    const quint64 key = keyOf(identity);
    insert(partOf(key), key);
    if (byName) {
        const quint64 name = keyOf(identity.device, relative);
        insert(partOf(name), name);
    }
}

bool MadeFiles::holds(const FileIdentity& identity, const QByteArray& relative) const
{
    return contains(keyOf(identity)) || contains(keyOf(identity.device, relative));
}

// Where a look-up of Key starts in a table of Size slots: the bits below those that chose the
// table, scaled to its size, which need not be a power of two.
size_t MadeFiles::home(quint64 key, size_t size)
{
    using Wide = unsigned __int128;
    return size_t(Wide(key << kPartBits) * size >> 64);
}

void MadeFiles::insert(Part& part, quint64 key)
{
    if (8 * (part.count + 1) > 7 * part.keys.size()) {
        std::vector<quint64> old = std::exchange(part.keys, std::vector<quint64>(std::max<size_t>(16, part.keys.size() * 3 / 2)));
        part.count = 0;
        for (const quint64 k : old)
            if (k)
                insert(part, k);
    }
    const size_t size = part.keys.size();
    for (size_t i = home(key, size);; i = i + 1 == size ? 0 : i + 1) {
        if (part.keys[i] == key)
            return;
        if (part.keys[i] == 0) {
            part.keys[i] = key;
            ++part.count;
            return;
        }
    }
}

bool MadeFiles::contains(quint64 key) const
{
    const Part& part = partOf(key);
    const size_t size = part.keys.size();
    if (size == 0)
        return false;
    for (size_t i = home(key, size);; i = i + 1 == size ? 0 : i + 1) {
        if (part.keys[i] == key)
            return true;
        if (part.keys[i] == 0)
            return false;
    }
}
