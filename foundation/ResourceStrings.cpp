#include "foundation/ResourceStrings.h"

#include "foundation/CStringTable.h"
#include "foundation/Utf8.h"
#include "resources/BuiltInStringTables.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_tableMutex;
std::shared_ptr<const CStringTable> g_currentTable;

std::shared_ptr<const CStringTable> ParseBuiltIn()
{
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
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
    static const std::shared_ptr<const CStringTable> table = ParseBuiltIn();
    return table;
}

void SetCurrentStringTable(std::shared_ptr<const CStringTable> table)
{
    std::lock_guard lock(g_tableMutex);
    g_currentTable = std::move(table);
}

std::wstring LoadResourceString(std::uint32_t id)
{
    const auto table = CurrentTable();
    const std::wstring* text = table->Find(id);
    if (text == nullptr || text->empty())
        return L"???";
    return *text;
}
