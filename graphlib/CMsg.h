// The text of a string id from the graph library's current string table.
#pragma once

#include <QString>

#include <cstdint>

// A text the loaded language file lacks comes from the library's own table; "???" when neither has one.
class CMsg : public QString
{
public:
    explicit CMsg(std::uint32_t id);
};
