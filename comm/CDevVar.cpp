// Byte size and type check of a device-map variable.
#include "comm/CDevVar.h"

#include "comm/VariableTypeSize.h"

CDevVar::CDevVar(const std::string& name, std::uint8_t type, std::uint8_t count, std::uint32_t address,
                 std::uint16_t attribute)
    : m_name(name), m_address(address == 0 ? kNoAddress : address), m_type(type), m_count(count),
      m_attribute(attribute)
{
}

void CDevVar::CopyFrom(const CDevVar& other)
{
    *this = other;
}

std::uint32_t CDevVar::GetByteSize() const
{
    // The count is widened before the multiply, so 250 elements of size 4 give 1000 bytes rather
    // than wrapping in a byte.
    return static_cast<std::uint32_t>(m_count) * GetVariableTypeSize(m_type);
}

bool CDevVar::IsValidType(int typeCode)
{
    return typeCode >= 0 && typeCode <= 9 && typeCode != 7;
}

bool CDevVar::IsValidCount(int count)
{
    return count >= 1 && count <= kMaxCount;
}

bool CDevVar::HasPlace(std::uint32_t address, std::uint16_t index)
{
    // Both 0 and kNoAddress count as no address here, so a variable given address 0 needs an index
    // to be kept.
    return (address != 0 && address != kNoAddress) || index != kNoIndex;
}
