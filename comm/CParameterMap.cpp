// The named string parameters that describe one protocol command.
#include "comm/CParameterMap.h"

#include <array>
#include <cctype>
#include <charconv>
#include <exception>

namespace {

// Reads a decimal int as "%d" does: blanks first, then an optional sign and digits.
bool ReadInt(const char*& at, const char* end, int& value)
{
    // Casting to unsigned char keeps std::isspace defined for bytes above 0x7F where char is
    // signed.
    while (at != end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    // std::from_chars accepts a leading '-' but not '+', so a plus sign is skipped here by hand.
    if (at != end && *at == '+')
        ++at;
    const auto [next, error] = std::from_chars(at, end, value);
    // No digits, or a number outside int, fails and leaves value unchanged; for "  42abc" value
    // becomes 42 and at stops on 'a'.
    if (error != std::errc{})
        return false;
    at = next;
    return true;
}

// A separator of the time stamp text; a blank in the pattern takes any run of blanks, or none.
bool ReadSeparator(const char*& at, const char* end, char separator)
{
    // A blank always succeeds, so "1/2/2020   3:4:5/6" reads the same with three spaces as with
    // one.
    if (separator == ' ') {
        while (at != end && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
        return true;
    }
    if (at == end || *at != separator)
        return false;
    ++at;
    return true;
}

} // namespace

const std::string* CParameterMap::Find(const std::string& key) const
{
    for (const Pair& pair : m_pairs) {
        if (pair.first == key)
            return &pair.second;
    }
    return nullptr;
}

void CParameterMap::SetString(const std::string& key, const std::string& value)
{
    // An existing key keeps its place in m_pairs and a new one goes to the end, so GetPairs shows
    // the order in which keys were first set.
    for (Pair& pair : m_pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    m_pairs.emplace_back(key, value);
}

void CParameterMap::SetInt(const std::string& key, int value)
{
    SetString(key, std::to_string(value));
}

void CParameterMap::SetTimestamp(const std::string& key, const FBC::Timestamp& value)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // If GetDate throws, this method calls itself with a default-constructed Timestamp and stores
    // that text instead.
    try {
        value.GetDate(year, month, day);
    } catch (const std::exception&) {
        SetTimestamp(key, FBC::Timestamp());
        return;
    }
    std::int32_t time = value.TimeValue();
    // The divisors read TimeValue as ten-thousandths of a second: 452967890 gives 12 h, the rest
    // 20967890 gives 34 min, the rest 567890 gives 56 s and 7890, stored as "12:34:56/7890".
    const int hours = time / 36000000;
    time %= 36000000;
    const int minutes = time / 600000;
    time %= 600000;
    const int seconds = time / 10000;
    const int tenThousandths = time % 10000;
    SetString(key, std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year) + " " +
                       std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds) + "/" +
                       std::to_string(tenThousandths));
}

std::string CParameterMap::GetString(const std::string& key) const
{
    const std::string* value = Find(key);
    return value != nullptr ? *value : std::string();
}

int CParameterMap::GetInt(const std::string& key) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
        return 0;
    const char* at = value->data();
    int number = 0;
    // Text after the number is ignored, so "12 kg" reads as 12; an empty or non-numeric value
    // reads as 0.
    return ReadInt(at, value->data() + value->size(), number) ? number : 0;
}

FBC::Timestamp CParameterMap::GetTimestamp(const std::string& key) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
        return FBC::Timestamp();
    // day/month/year hour:minute:second/ten-thousandths
    static constexpr std::array<char, 6> kSeparators = {'/', '/', ' ', ':', ':', '/'};
    // Fields in text order: day, month, year, hour, minute, second, ten-thousandths; the separator
    // before field i is kSeparators[i - 1].
    std::array<int, 7> fields{};
    const char* at = value->data();
    const char* end = at + value->size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0 && !ReadSeparator(at, end, kSeparators[i - 1]))
            return FBC::Timestamp();
        if (!ReadInt(at, end, fields[i]))
            return FBC::Timestamp();
    }
    try {
        // The constructor takes the year first, hence the reordering; any exception it throws
        // yields the cleared time stamp, as a parse failure above does.
        return FBC::Timestamp(fields[2], fields[1], fields[0], fields[3], fields[4], fields[5], fields[6]);
    } catch (const std::exception&) {
        return FBC::Timestamp();
    }
}
