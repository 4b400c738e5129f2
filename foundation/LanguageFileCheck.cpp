// Comparing a translated string table with the program's own: missing and unknown ids, placeholders, accelerators.
#include "foundation/LanguageFileCheck.h"

#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"

#include <memory>
#include <string_view>
#include <utility>

namespace {

// AcceleratorOf returns this when a text marks more than one letter or ends in a lone '&'; both
// callers treat it as no usable accelerator.
constexpr wchar_t kSeveralAccelerators = 0xFFFF;

bool IsDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// Length of the printf conversion starting at text[start] (the '%'), 0 when none starts there.
std::size_t PrintfConversionLength(const std::wstring& text, std::size_t start)
{
    std::size_t i = start + 1;
    // Flags, width, precision, length modifier and conversion letter are read in that order, so
    // "%-5.2lf" is 7 characters long.
    while (i < text.size() && std::wstring_view(L"-+ #0").find(text[i]) != std::wstring_view::npos)
        ++i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i < text.size() && text[i] == L'.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
    }
    // Longer modifiers come before their prefixes, so "ll" is not read as "l" followed by an
    // unknown letter.
    for (const std::wstring_view length : {L"I64", L"ll", L"hh", L"l", L"h", L"L", L"z", L"j", L"t"}) {
        if (text.compare(i, length.size(), length) == 0) {
            i += length.size();
            break;
        }
    }
    if (i < text.size() && std::wstring_view(L"diouxXeEfgGcsSp").find(text[i]) != std::wstring_view::npos)
        return i + 1 - start;
    // When no conversion letter follows, as in "%y" or a '%' at the end, the length is 0.
    return 0;
}

// Latin and Cyrillic letters to lower case, whatever the process locale.
wchar_t FoldCase(wchar_t ch)
{
    if (ch >= L'A' && ch <= L'Z')
        return static_cast<wchar_t>(ch + 0x20);
    // Cyrillic capitals U+0410 to U+042F map to U+0430 to U+044F; the next range moves U+0400 to
    // U+040F up to U+0450 to U+045F.
    if (ch >= 0x0410 && ch <= 0x042F)
        return static_cast<wchar_t>(ch + 0x20);
    if (ch >= 0x0400 && ch <= 0x040F)
        return static_cast<wchar_t>(ch + 0x50);
    if (ch == 0x0490)
        return 0x0491;
    return ch;
}

}

std::vector<std::wstring> Placeholders(const std::wstring& text)
{
    std::vector<std::wstring> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        // An escaped "%%" is kept as its own item, so the translation has to escape it as well.
        if (i + 1 < text.size() && text[i + 1] == L'%') {
            found.emplace_back(L"%%");
            ++i;
            continue;
        }
        // A positional placeholder takes one digit only, plus an optional "!...!" format such as
        // "%1!d!"; without a closing '!', only "%1" is taken.
        if (i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'9') {
            std::size_t end = i + 2;
            if (end < text.size() && text[end] == L'!') {
                const std::size_t close = text.find(L'!', end + 1);
                if (close != std::wstring::npos)
                    end = close + 1;
            }
            found.push_back(text.substr(i, end - i));
            i = end - 1;
            continue;
        }
        const std::size_t length = PrintfConversionLength(text, i);
        // A '%' that starts no conversion is still recorded as "%", so a stray percent sign has to
        // match between the two texts.
        found.push_back(length == 0 ? std::wstring(L"%") : text.substr(i, length));
        if (length > 0)
            i += length - 1;
    }
    return found;
}

wchar_t AcceleratorOf(const std::wstring& text)
{
    wchar_t letter = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == L'&') {
            ++i;
            continue;
        }
        // "&File" gives 'F' and "Save && E&xit" gives 'x', but "&A&B" or a trailing '&' gives
        // kSeveralAccelerators.
        if (letter != 0 || i + 1 == text.size())
            return kSeveralAccelerators;
        letter = text[i + 1];
        ++i;
    }
    return letter;
}

LanguageFileDifferences CompareStringTables(const CStringTable& own, const CStringTable& translated)
{
    LanguageFileDifferences differences;
    for (const std::uint32_t id : own.Ids()) {
        const std::wstring* text = translated.Find(id);
        // An empty translation counts as missing, and no other check runs on it.
        if (text == nullptr || text->empty()) {
            differences.missing.push_back(id);
            continue;
        }
        const std::wstring& ownText = *own.Find(id);
        // The lists are compared in order, so a translation that swaps "%s" and "%d" is reported
        // too.
        if (Placeholders(*text) != Placeholders(ownText))
            differences.placeholders.push_back(id);
        const wchar_t accelerator = AcceleratorOf(*text);
        // Only a lost or ambiguous accelerator is reported; a translation that adds one where the
        // own text has none is not.
        if (AcceleratorOf(ownText) != 0 && (accelerator == 0 || accelerator == kSeveralAccelerators))
            differences.accelerators.push_back(id);
    }
    for (const std::uint32_t id : translated.Ids()) {
        if (own.Find(id) == nullptr)
            differences.unknown.push_back(id);
    }
    return differences;
}

std::vector<AcceleratorClash> FindAcceleratorClashes(const CStringTable& table,
                                                     const std::vector<AcceleratorGroup>& groups)
{
    std::vector<AcceleratorClash> clashes;
    for (const AcceleratorGroup& group : groups) {
        std::vector<std::pair<wchar_t, std::uint32_t>> seen;
        for (const std::uint32_t id : group.ids) {
            const std::wstring* text = table.Find(id);
            // Folding makes '&F' and '&f' clash; an id missing from the table gives 0 and is
            // skipped like a text with no accelerator.
            const wchar_t letter = text != nullptr ? FoldCase(AcceleratorOf(*text)) : 0;
            if (letter == 0 || letter == kSeveralAccelerators)
                continue;
            for (const auto& [other, otherId] : seen) {
                // Each new id is checked against every earlier one, so three strings sharing a
                // letter give three clashes, with the earlier id first; the id test stops an id
                // listed twice from clashing with itself.
                if (other == letter && otherId != id)
                    clashes.push_back({group.name, otherId, id, letter});
            }
            seen.emplace_back(letter, id);
        }
    }
    return clashes;
}

bool CheckLanguageFile(const std::wstring& path, const CStringTable& own, LanguageFileDifferences& differences,
                       std::wstring& error)
{
    std::uint16_t language = 0;
    std::shared_ptr<const CStringTable> table;
    if (!CLanguageFiles::ReadLanguageFile(path, language, table)) {
        error = path + L" is not a readable language file (a language line such as \"0x0422\", then the table)";
        return false;
    }
    // On a failed read, differences is left as it was and only error is written.
    differences = CompareStringTables(own, *table);
    return true;
}
