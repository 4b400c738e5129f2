// Hexadecimal digits to a number, bytes to a hexadecimal dump.
#include "foundation/HexConversion.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/Utf8.h"

#include <algorithm>

CHexConvertException::CHexConvertException(std::wstring text)
    : std::runtime_error(WideToUtf8(text))
    , m_text(std::move(text))
{
}

std::uint32_t HexToNumber(const char* text, int maxChars)
{
    std::uint32_t value = 0;
    if (text == nullptr)
        return value;
    // A negative maxChars never counts down to zero, so reading goes on to the terminator; a
    // maxChars of zero reads nothing and gives 0.
    for (const char* p = text; *p != '\0' && maxChars != 0; ++p, --maxChars) {
        // Shifting before each digit makes "1A" give 0x1A = 26; a ninth digit pushes the first one
        // out of the 32 bits.
        value <<= 4;
        const char c = *p;
        if (c >= '0' && c <= '9') {
            value += static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value += static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            value += static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            // The index is that of the bad character, for example 2 for "1Fz".
            throw CHexConvertException(L"Cannot conver '" + CharacterSetConvertTool::ToWide(text)
                + L"' from hex to dec (index " + std::to_wstring(p - text) + L")");
        }
    }
    return value;
}

std::wstring BytesToHexString(std::span<const std::uint8_t> data, std::size_t start, std::size_t count)
{
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring out;
    // Returning here also keeps data.size() - start below from wrapping.
    if (start >= data.size())
        return out;
    // With 3 bytes, start 1 and count 10, two bytes are shown, which is six characters.
    const std::size_t shown = std::min(count, data.size() - start);
    out.reserve(shown * 3);
    for (std::uint8_t byte : data.subspan(start, shown)) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
        out.push_back(L' ');
    }
    return out;
}
