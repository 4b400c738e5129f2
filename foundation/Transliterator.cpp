// The Russian-to-Latin replacement table and its application.
#include "foundation/Transliterator.h"

#include <array>

namespace {

// Code page 1251 holds А..Я at 0xC0..0xDF and а..я at 0xE0..0xFF, but Ё and ё apart.
constexpr char kUpperYo = '\xA8';
constexpr char kLowerYo = '\xB8';

// Replacements in table order: А Б В Г Д Е Ё Ж З И Й К Л М Н О П Р С Т У Ф Х Ц Ч Ш Щ Ь Ы Ъ Э Ю Я.
constexpr std::array<const char*, 33> kLatin = {
    "A", "B", "V", "G", "D", "E", "YO", "ZH", "Z", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "H", "C", "CH", "SH", "SCH", "'", "Y", "'", "`E", "JU", "JA",
};

// The letters in the same order; Ь, Ы, Ъ stand in a different order than in the code page.
std::array<char, 33> LettersInTableOrder(char first, char yo)
{
    std::array<char, 33> letters{};
    std::size_t n = 0;
    const auto at = [first](int offset) { return static_cast<char>(static_cast<unsigned char>(first) + offset); };
    for (int offset = 0; offset <= 5; ++offset)           // А..Е
        letters[n++] = at(offset);
    letters[n++] = yo;                                    // Ё
    for (int offset = 6; offset <= 25; ++offset)          // Ж..Щ
        letters[n++] = at(offset);
    letters[n++] = at(28);                                // Ь
    letters[n++] = at(27);                                // Ы
    letters[n++] = at(26);                                // Ъ
    for (int offset = 29; offset <= 31; ++offset)         // Э Ю Я
        letters[n++] = at(offset);
    return letters;
}

std::string ToLowerLatin(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}

Transliterator::Transliterator()
{
    const auto upper = LettersInTableOrder('\xC0', kUpperYo);
    const auto lower = LettersInTableOrder('\xE0', kLowerYo);
    m_pairs.reserve(upper.size() + lower.size());
    for (std::size_t i = 0; i < upper.size(); ++i)
        m_pairs.emplace_back(std::string(1, upper[i]), kLatin[i]);
    for (std::size_t i = 0; i < lower.size(); ++i)
        m_pairs.emplace_back(std::string(1, lower[i]), ToLowerLatin(kLatin[i]));
}

bool Transliterator::ContainsCyrillic(const std::string& text) const
{
    for (const auto& pair : m_pairs) {
        if (text.find(pair.first) != std::string::npos)
            return true;
    }
    return false;
}

void Transliterator::Apply(std::string& text) const
{
    for (const auto& [from, to] : m_pairs)
        ReplaceAll(text, from, to);
}

void Transliterator::ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}
