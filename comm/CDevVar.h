// One named variable of a device map: element type, element count, memory address or list index.
#pragma once

#include <cstdint>
#include <string>

// A value object owned by its CDevMap; used by the thread that owns the map.
// Names and comments are code page 1251 text.
class CDevVar
{
public:
    // Address stored when a variable has none in memory, and the address a fresh variable starts with.
    static constexpr std::uint32_t kNoAddress = 0xFFFFFFFF;
    static constexpr std::uint16_t kNoIndex = 0xFFFF;
    static constexpr int kMaxCount = 250;

    CDevVar() = default;
    // Address 0 is no memory address, as in a map file: the variable gets kNoAddress.
    CDevVar(const std::string& name, std::uint8_t type, std::uint8_t count, std::uint32_t address,
            std::uint16_t attribute);
    CDevVar(const CDevVar& other) = default;
    CDevVar& operator=(const CDevVar& other) = default;
    virtual ~CDevVar() = default;

    void CopyFrom(const CDevVar& other);

    const std::string& GetName() const { return m_name; }
    const std::string& GetComment() const { return m_comment; }
    std::uint32_t GetAddress() const { return m_address; }
    std::uint16_t GetIndex() const { return m_index; }
    std::uint8_t GetType() const { return m_type; }
    std::uint8_t GetCount() const { return m_count; }
    std::uint16_t GetAttribute() const { return m_attribute; }

    void SetIndex(std::uint16_t index) { m_index = index; }
    void SetComment(const std::string& comment) { m_comment = comment; }

    // Count times the element size; 0 for a type code that has no size.
    std::uint32_t GetByteSize() const;

    bool HasAddress() const { return m_address != kNoAddress; }
    bool HasIndex() const { return m_index != kNoIndex; }

    // The rules a variable of a map file keeps; the map readers skip, and the writer refuses, one that
    // breaks them. The element type is one of 0 to 6, 8, 9; the count 1 to kMaxCount; the variable has a
    // memory address or an index.
    static bool IsValidType(int typeCode);
    static bool IsValidCount(int count);
    static bool HasPlace(std::uint32_t address, std::uint16_t index);

private:
    std::string m_name;
    std::string m_comment;
    std::uint32_t m_address = kNoAddress;
    std::uint16_t m_index = kNoIndex;
    std::uint8_t m_type = 6;
    std::uint8_t m_count = 1;
    std::uint16_t m_attribute = 0;
};
