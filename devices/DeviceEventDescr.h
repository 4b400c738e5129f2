// DeviceEventDescr: the texts a logger keeps for one bit of its event-log state.
#pragma once

#include <string>

// Value type; description i describes state bit i.
struct DeviceEventDescr
{
    std::wstring m_name;      // the bit's name
    std::wstring m_setText;   // shown when the bit becomes 1
    std::wstring m_clearText; // shown when the bit becomes 0

    bool operator==(const DeviceEventDescr&) const = default;
};
