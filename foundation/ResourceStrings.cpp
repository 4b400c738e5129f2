// The current string table, texts by id with the built-in English as fallback, and numbered inserts with formats.
#include "foundation/ResourceStrings.h"

#include "foundation/CStringTable.h"
#include "foundation/Utf8.h"
#include "resources/BuiltInStringTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

// The "!...!" part of an insert, checked.
struct InsertFormat
{
    // Only characters from "-+ #0", kept in the order given; repeats are kept.
    std::string flags;
    std::string width;
    std::string precision; // with its leading '.', or empty
    // Defaults to 's', so an insert without "!...!" is formatted as text.
    char type = 's';
};

// Moves the leading digits of `text` into `out`. No digits at all is fine, but a digit beyond
// `maxDigits` makes the whole format invalid, so a width of "1234" fails.
bool TakeDigits(std::wstring_view& text, std::string& out, std::size_t maxDigits)
{
    while (!text.empty() && text.front() >= L'0' && text.front() <= L'9') {
        if (out.size() == maxDigits)
            return false;
        out.push_back(static_cast<char>(text.front()));
        text.remove_prefix(1);
    }
    return true;
}

// Parses in fixed order: flags, width, '.' and precision, then exactly one type character.
// Anything left after the type, or a missing type, rejects it. "-08.3x" gives flags "-0", width
// "8", precision ".3" and type x.
std::optional<InsertFormat> ParseFormat(std::wstring_view text)
{
    constexpr std::size_t kMaxDigits = 3;
    InsertFormat format;
    while (!text.empty() && std::wstring_view(L"-+ #0").find(text.front()) != std::wstring_view::npos) {
        format.flags.push_back(static_cast<char>(text.front()));
        text.remove_prefix(1);
    }
    if (!TakeDigits(text, format.width, kMaxDigits))
        return std::nullopt;
    if (!text.empty() && text.front() == L'.') {
        text.remove_prefix(1);
        format.precision.push_back('.');
        // The limit is one higher because `precision` already holds the '.'.
        if (!TakeDigits(text, format.precision, kMaxDigits + 1))
            return std::nullopt;
    }
    if (text.size() != 1 || std::wstring_view(L"diuxXs").find(text.front()) == std::wstring_view::npos)
        return std::nullopt;
    format.type = static_cast<char>(text.front());
    return format;
}

std::wstring PadText(std::wstring text, const InsertFormat& format)
{
    // For text, the precision cuts the text to that many characters, and a bare "." cuts it to
    // nothing. "abcdef" with ".3" and width 5 becomes "  abc".
    if (!format.precision.empty())
        text = text.substr(0, format.precision.size() > 1 ? std::stoul(format.precision.substr(1)) : 0);
    const std::size_t width = format.width.empty() ? 0 : std::stoul(format.width);
    if (text.size() < width) {
        const bool left = format.flags.find('-') != std::string::npos;
        text.insert(left ? text.size() : 0, width - text.size(), L' ');
    }
    return text;
}

std::wstring FormatNumber(const CFormatArgument& arg, const InsertFormat& format)
{
    std::string flags = format.flags;
    // '#' is defined for hex only.
    if (format.type != 'x' && format.type != 'X')
        std::erase(flags, '#');
    // "ll" is always added because every value reaches snprintf as long long or unsigned long
    // long.
    const std::string head = "%" + flags + format.width + format.precision + "ll";
    // Width and precision have at most three digits, so the text fits.
    char buffer[1100];
    int length = 0;
    if (arg.IsSigned() && (format.type == 'd' || format.type == 'i')) {
        length = std::snprintf(buffer, sizeof buffer, (head + 'd').c_str(), static_cast<long long>(arg.SignedValue()));
    } else {
        std::uint64_t value = 0;
        if (arg.IsSigned()) {
            // A negative number shown unsigned wraps at the width of the caller's type, as printf does.
            value = static_cast<std::uint64_t>(arg.SignedValue());
            // A 32-bit -1 shown with x becomes 0xFFFFFFFF and prints "ffffffff", not sixteen f's.
            if (arg.Bits() < 64)
                value &= (std::uint64_t{1} << arg.Bits()) - 1;
        } else {
            value = arg.UnsignedValue();
        }
        // An unsigned argument asked for as d or i is printed with %llu, so values above the
        // signed range do not appear negative.
        const char type = format.type == 'd' || format.type == 'i' ? 'u' : format.type;
        length = std::snprintf(buffer, sizeof buffer, (head + type).c_str(), static_cast<unsigned long long>(value));
    }
    if (length < 0)
        return {};
    // snprintf returns the length it wanted, which may exceed what it wrote, so the copy is
    // clamped to the buffer.
    return std::wstring(buffer, buffer + std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// The insert's text, or nothing when the insert does not fit its argument.
std::optional<std::wstring> FormatInsert(const CFormatArgument& arg, const InsertFormat& format)
{
    if (format.type == 's') {
        if (const std::wstring* text = arg.Text())
            return PadText(*text, format);
        // A number inserted as text is first written in plain decimal without width or precision.
        // Those are then applied by PadText as for a text.
        InsertFormat decimal;
        decimal.type = 'd';
        return PadText(FormatNumber(arg, decimal), format);
    }
    // A text given to a number type is a bad insert and is left in the pattern.
    if (arg.Text() != nullptr)
        return std::nullopt;
    return FormatNumber(arg, format);
}

std::mutex g_tableMutex;
// Empty until the first look-up or after a null is set. CurrentTable then installs the built-in
// table.
std::shared_ptr<const CStringTable> g_currentTable;

std::shared_ptr<const CStringTable> ParseBuiltIn()
{
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
    // Stops the program at once when the compiled-in table cannot be parsed.
    if (!table->Parse(kelvaro_resources::BuiltInStringTable("en"), error)) {
        // The table is part of the build; a broken one is our own mistake.
        std::fprintf(stderr, "built-in string table: %s\n", WideToUtf8(error).c_str());
        std::abort();
    }
    return table;
}

std::shared_ptr<const CStringTable> CurrentTable()
{
    std::lock_guard lock(g_tableMutex);
    if (!g_currentTable)
        g_currentTable = BuiltInStringTable();
    return g_currentTable;
}

}

std::shared_ptr<const CStringTable> BuiltInStringTable()
{
    // A function-local static, so the table is parsed once and its initialisation is safe across
    // threads.
    static const std::shared_ptr<const CStringTable> table = ParseBuiltIn();
    return table;
}

void SetCurrentStringTable(std::shared_ptr<const CStringTable> table)
{
    std::lock_guard lock(g_tableMutex);
    g_currentTable = std::move(table);
}

std::uint16_t CurrentStringTableLanguage()
{
    return CurrentTable()->Language();
}

std::wstring LoadResourceString(std::uint32_t id)
{
    // Holding the shared_ptr keeps the table alive while `text` points into it, even if another
    // thread sets a new table.
    const auto table = CurrentTable();
    const std::wstring* text = table->Find(id);
    if (text != nullptr && !text->empty())
        return *text;
    // A language file that lacks a text shows the program's own one.
    const auto builtIn = BuiltInStringTable();
    text = builtIn->Find(id);
    if (text == nullptr || text->empty())
        return L"???";
    return *text;
}

std::wstring FormatInserts(std::wstring_view pattern, std::span<const CFormatArgument> args)
{
    std::wstring out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const wchar_t ch = pattern[i];
        // A '%' as the last character is copied as text.
        if (ch != L'%' || i + 1 == pattern.size()) {
            out.push_back(ch);
            ++i;
            continue;
        }
        if (pattern[i + 1] == L'%') {
            out.push_back(L'%');
            i += 2;
            continue;
        }
        // Argument numbers have one or two digits and start at 1.
        std::size_t end = i + 1;
        std::size_t number = 0;
        // At most two digits are read, so "%123" is argument 12 followed by the text "3".
        while (end < pattern.size() && end < i + 3 && pattern[end] >= L'0' && pattern[end] <= L'9')
            number = number * 10 + static_cast<std::size_t>(pattern[end++] - L'0');
        // "%" followed by no digit, or by '0', starts no insert and is copied as text.
        if (end == i + 1 || pattern[i + 1] == L'0') {
            out.push_back(L'%');
            ++i;
            continue;
        }

        InsertFormat format;
        bool validFormat = true;
        if (end < pattern.size() && pattern[end] == L'!') {
            const std::size_t close = pattern.find(L'!', end + 1);
            // Without a closing '!' the insert is a plain one and the '!' is text.
            if (close != std::wstring_view::npos) {
                const auto parsed = ParseFormat(pattern.substr(end + 1, close - end - 1));
                validFormat = parsed.has_value();
                if (parsed)
                    format = *parsed;
                end = close + 1;
            }
        }
        std::optional<std::wstring> text;
        // `number` is at least 1 here, because a leading '0' and a missing digit were turned away
        // above, so `number - 1` indexes within `args`.
        if (validFormat && number <= args.size())
            text = FormatInsert(args[number - 1], format);
        if (text)
            out += *text;
        else
            out.append(pattern.substr(i, end - i));
        i = end;
    }
    return out;
}
