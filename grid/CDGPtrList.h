// An indexed slot list of pointers, each with a parameter and 16 bytes of extra data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Entries are taken first-free and never freed one by one; the index of an entry is its position. The list does
// not own what its pointers point to. User-interface thread only.
class CDGPtrList
{
public:
    // The index of the entry taken; -1 when the array could not grow.
    int AddPointer(void* pointer, std::int32_t param = 0, const void* extra = nullptr);
    // The pointer of an entry in use, else null.
    void* GetPointer(int index) const;
    // 0 for a bad index.
    std::int32_t GetParam(int index) const;
    // 0; 1 for an index outside the array, 2 for an entry not in use.
    int UpdateParam(int index, std::int32_t value);
    int GetCount() const { return m_count; }
    int GetCapacity() const { return static_cast<int>(m_entries.size()); }
    void EmptyList();

private:
    struct Entry {
        int inUse = 0;
        void* pointer = nullptr;
        std::int32_t param = 0;
        std::array<std::uint8_t, 16> extra{};
    };
    static constexpr int kGrowBy = 10;

    std::vector<Entry> m_entries;
    int m_count = 0;
};
