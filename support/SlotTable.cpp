/*
 * Rebuilds the slot array at a larger power-of-two size, placing entries anew by the hash in each
 * slot's upper half, without reading the owner's list.
 */
#include "support/SlotTable.h"

#include <algorithm>

void SlotTable::grow(size_t wanted)
{
    size_t size = std::max<size_t>(m_slots.size() * 2, 1);
    while (size < wanted)
        size *= 2;
    std::vector<quint64> table(size, 0);
    const size_t mask = table.size() - 1;
    for (const quint64 slot : m_slots) {
        if (slot == 0)
            continue;
        size_t i = (slot >> 32) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    m_slots.swap(table);
}
