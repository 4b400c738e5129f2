// Message texts by string id from the current string table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CStringTable;

// The text of an id in the current table; "???" when the table lacks the id or its text is empty.
// There is no fall-back to another table.
std::wstring LoadResourceString(std::uint32_t id);

// Makes `table` the current one (a language chosen at start-up); null restores the program's own
// English table. Callers holding a text keep it; later look-ups use the new table.
void SetCurrentStringTable(std::shared_ptr<const CStringTable> table);

// The program's own table, compiled in.
std::shared_ptr<const CStringTable> BuiltInStringTable();
