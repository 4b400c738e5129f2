// Hexadecimal text to number and bytes to a hexadecimal dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// Raised by HexToNumber; its text names the whole input and the zero-based index of the bad character.
class CHexConvertException : public std::runtime_error
{
public:
    explicit CHexConvertException(std::wstring text);

    const std::wstring& GetText() const { return m_text; }

private:
    std::wstring m_text;
};

// Reads at most `maxChars` hexadecimal digits of `text` (code page 1251, ended by its terminator); a negative
// `maxChars` reads to the terminator. A null text gives 0. Digits beyond the eighth shift the first ones out.
// Throws CHexConvertException at the first character that is not a hexadecimal digit.
std::uint32_t HexToNumber(const char* text, int maxChars);

// `count` bytes from `start`, each as two upper-case hex digits and a blank ("01 A0 FF ").
// Bytes past the end of `data` are not shown.
std::wstring BytesToHexString(std::span<const std::uint8_t> data, std::size_t start, std::size_t count);
