#pragma once
#include <QtGlobal>
#include <algorithm>
#include <vector>

// The index of a hash set whose entries the owner keeps in a list of its own: open
// addressing over small slots, (32 bits of the entry's hash << 32) | (its index + 1), 0 when
// free. A look-up touches one flat array instead of scattered nodes, which is what searching
// a folder of 100,000 files or a history of a million lines spends its time on.
class SlotTable {
public:
    bool isEmpty() const { return m_slots.empty(); }
    // Grows so that Count entries leave it at most half full, to Minimum slots at least (a
    // power of two); so a look-up always ends at a free slot.
    void makeRoom(size_t count, size_t minimum)
    {
        if (2 * count > m_slots.size())
            grow(std::max(2 * count, minimum));
    }
    // The slot of the entry with Hash that IsEntry(index) accepts, else the free slot where
    // such an entry belongs. Not on an empty table.
    template <class IsEntry> size_t find(quint32 hash, const IsEntry& isEntry) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint64 slot = m_slots[i];
            if (slot == 0 || (quint32(slot >> 32) == hash && isEntry(entryOf(slot))))
                return i;
        }
    }
    // Starts fetching the first slot a look-up of Hash reads; a batch of look-ups so waits
    // for memory once instead of once each.
    void prefetch(quint32 hash) const { __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]); }
    bool holds(size_t slot) const { return m_slots[slot] != 0; }
    // The index of the entry in a slot that holds one.
    size_t entryAt(size_t slot) const { return entryOf(m_slots[slot]); }
    void put(size_t slot, quint32 hash, size_t entry)
    {
        m_slots[slot] = (quint64(hash) << 32) | quint64(entry + 1);
    }
    void clear() { m_slots.clear(); }

private:
    // To twice the slots at least, and to Wanted.
    void grow(size_t wanted);
    static size_t entryOf(quint64 slot) { return size_t(slot & 0xFFFFFFFF) - 1; }

    std::vector<quint64> m_slots;
};
