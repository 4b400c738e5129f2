// The named string parameters that describe one protocol command.
#pragma once

#include "dbclient/values/FBCTimestamp.h"

#include <string>
#include <utility>
#include <vector>

// Ordered (key, value) pairs of narrow strings with unique, case-sensitive keys. Keys in use:
// "PROTOCOL", "DEVADDR", "VARNAME", "VARADDR", "VARSIZE", "VARTYPE", "MEMTYPE", "FBCTS_FROM",
// "FBCTS_TO". Integers are kept as decimal text, time stamps as "d/m/yyyy h:m:s/t" (t in
// ten-thousandths of a second, no leading zeros). Nothing here fails: a missing or unreadable
// value reads as "", 0 or a cleared time stamp. Used by one thread at a time.
class CParameterMap
{
public:
    using Pair = std::pair<std::string, std::string>;

    CParameterMap() = default;
    CParameterMap(const CParameterMap&) = default;
    CParameterMap& operator=(const CParameterMap&) = default;
    virtual ~CParameterMap() = default;

    // Overwrites the value of an existing key, else appends the pair.
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    // A time stamp whose day number lies outside the calendar is stored as the cleared one.
    void SetTimestamp(const std::string& key, const FBC::Timestamp& value);

    std::string GetString(const std::string& key) const;
    // The leading decimal number (after blanks, with an optional sign); 0 when there is none or
    // it does not fit an int.
    int GetInt(const std::string& key) const;
    // Cleared when the key is absent, fewer than seven fields can be read, or they name no valid
    // date and time.
    FBC::Timestamp GetTimestamp(const std::string& key) const;

    const std::vector<Pair>& GetPairs() const { return m_pairs; }

private:
    const std::string* Find(const std::string& key) const;

    std::vector<Pair> m_pairs;
};
