// Message texts by string id from the current string table, plain or with numbered inserts.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class CStringTable;

// The text of an id in the current table; when the current table (a language file) lacks the id or its text is
// empty, the text of the program's own table; "???" when that lacks it too.
std::wstring LoadResourceString(std::uint32_t id);

// Makes `table` the current one (a language chosen at start-up); null restores the program's own
// English table. Callers holding a text keep it; later look-ups use the new table.
void SetCurrentStringTable(std::shared_ptr<const CStringTable> table);

// The language of the current table's file; 0 while the program's own table is current.
std::uint16_t CurrentStringTableLanguage();

// The program's own table, compiled in.
std::shared_ptr<const CStringTable> BuiltInStringTable();

// One argument of a formatted message: a text, or a whole number that remembers its signedness and width.
// Narrow text, single characters and bool are refused at compile time.
class CFormatArgument
{
public:
    CFormatArgument(std::wstring_view text) : m_value(std::wstring(text)) {}
    CFormatArgument(const std::wstring& text) : m_value(text) {}
    // A null pointer inserts an empty text.
    CFormatArgument(const wchar_t* text) : m_value(std::wstring(text != nullptr ? text : L"")) {}

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t>
                 && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>)
    CFormatArgument(T number) : m_bits(static_cast<int>(sizeof(T) * 8))
    {
        if constexpr (std::is_signed_v<T>)
            m_value = static_cast<std::int64_t>(number);
        else
            m_value = static_cast<std::uint64_t>(number);
    }

    const std::wstring* Text() const { return std::get_if<std::wstring>(&m_value); }
    bool IsSigned() const { return std::holds_alternative<std::int64_t>(m_value); }
    std::int64_t SignedValue() const { return std::get<std::int64_t>(m_value); }
    std::uint64_t UnsignedValue() const { return std::get<std::uint64_t>(m_value); }
    // Width of the caller's integer type; a negative number shown unsigned or in hex wraps at this width.
    int Bits() const { return m_bits; }

private:
    std::variant<std::wstring, std::int64_t, std::uint64_t> m_value;
    int m_bits = 0;
};

// Fills the numbered inserts of `pattern`: "%1" to "%99" insert that argument as text (a number in decimal);
// "%1!<printf format>!" formats it with flags "-+ #0", a width and a precision of up to three digits each, and
// the type d, i, u, x, X or s; "%%" gives '%'. An argument may be used twice or out of order.
// A bad insert (argument number beyond those given, unknown type, a text for a number type) stays in the
// result as it stands, so the fault shows and nothing else is lost. A '%' that starts no insert stays too.
std::wstring FormatInserts(std::wstring_view pattern, std::span<const CFormatArgument> args);

// The text of an id with its inserts filled from `args` (see FormatInserts); "???" when the id is missing,
// and then the arguments are not used.
template <typename... Args>
std::wstring FormatResourceString(std::uint32_t id, const Args&... args)
{
    const std::array<CFormatArgument, sizeof...(Args)> list{CFormatArgument(args)...};
    return FormatInserts(LoadResourceString(id), list);
}
