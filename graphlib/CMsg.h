// The text of a string id from the graph library's current string table.
#pragma once

#include <QString>

#include <cstdint>

// "???" when the table has no text for the id.
class CMsg : public QString
{
public:
    explicit CMsg(std::uint32_t id);
};
