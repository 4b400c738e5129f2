// Latin letters for the Russian letters of code page 1251 text, for file names.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Holds the replacement table; read-only after construction, so threads may share one.
class Transliterator
{
public:
    Transliterator();
    virtual ~Transliterator() = default;

    // Whether the text holds one of the 33 upper- or lower-case Russian letters; other Cyrillic letters
    // (Ukrainian І, Ї, Є, Ґ) do not count.
    bool ContainsCyrillic(const std::string& text) const;

    // Replaces every Russian letter by its Latin letters ("Щука" gives "SCHuka"); other bytes stay.
    void Apply(std::string& text) const;

    // Replaces every `from` by `to`, left to right, continuing after the inserted text.
    // An empty `from` changes nothing.
    static void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};
