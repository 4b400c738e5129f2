// Indexed slot list.
#include "grid/CDGPtrList.h"

#include <cstring>
#include <new>

int CDGPtrList::AddPointer(void* pointer, std::int32_t param, const void* extra)
{
    // The array grows by 10 slots only when every slot is in use; a failed growth returns -1 and
    // leaves the entries as they were.
    if (m_count >= GetCapacity()) {
        try {
            m_entries.resize(m_entries.size() + kGrowBy);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    // Slots are freed only all together, so the first free slot is always at index m_count.
    for (int i = 0; i < GetCapacity(); ++i) {
        Entry& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.inUse)
            continue;
        entry.inUse = 1;
        entry.pointer = pointer;
        entry.param = param;
        // Extra must point to 16 bytes; without it the slot keeps its zeroed bytes.
        if (extra != nullptr)
            std::memcpy(entry.extra.data(), extra, entry.extra.size());
        ++m_count;
        return i;
    }
    return -1;
}

void* CDGPtrList::GetPointer(int index) const
{
    if (index < 0 || index >= GetCapacity() || !m_entries[static_cast<std::size_t>(index)].inUse)
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].pointer;
}

std::int32_t CDGPtrList::GetParam(int index) const
{
    // A slot not in use still holds its default param of 0.
    if (index < 0 || index >= GetCapacity())
        return 0;
    return m_entries[static_cast<std::size_t>(index)].param;
}

int CDGPtrList::UpdateParam(int index, std::int32_t value)
{
    if (index < 0 || index >= GetCapacity())
        return 1;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    if (!entry.inUse)
        return 2;
    entry.param = value;
    return 0;
}

void CDGPtrList::EmptyList()
{
    m_entries.clear();
    // Capacity drops to 0, so the next add grows the array to 10 slots.
    m_entries.shrink_to_fit();
    m_count = 0;
}
