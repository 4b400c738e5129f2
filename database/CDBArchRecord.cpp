// The ARCHDATA row.
#include "database/CDBArchRecord.h"

#include <array>
#include <charconv>

std::wstring CDBArchRecord::GetDataText() const
{
    // Fixed notation of a double needs at most 309 integer digits, a sign, the point and the decimals.
    std::array<char, 320> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), m_data, std::chars_format::fixed, 2);
    return std::wstring(text.data(), result.ptr);
}
