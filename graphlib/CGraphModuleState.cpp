// The graph library's built-in string table, a loaded language's table in its place, and texts looked up in both.
#include "graphlib/CGraphModuleState.h"

#include "foundation/CStringTable.h"
#include "foundation/Utf8.h"

#include <cstdio>
#include <cstdlib>

CGraphModuleState::CGraphModuleState()
{
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
    if (!table->Parse(kBuiltInTable, error)) {
        // The table is part of the build; a broken one is our own mistake.
        std::fprintf(stderr, "graph library string table: %s\n", WideToUtf8(error).c_str());
        std::abort();
    }
    m_builtIn = std::move(table);
}

std::shared_ptr<const CStringTable> CGraphModuleState::Table() const
{
    std::lock_guard lock(m_mutex);
    return m_satellite ? m_satellite : m_builtIn;
}

void CGraphModuleState::SetSatellite(std::shared_ptr<const CStringTable> satellite)
{
    std::lock_guard lock(m_mutex);
    m_satellite = std::move(satellite);
}

const std::wstring* CGraphModuleState::Find(std::uint32_t id, std::shared_ptr<const CStringTable>& keep) const
{
    keep = Table();
    const std::wstring* text = keep->Find(id);
    if (text != nullptr && !text->empty())
        return text;
    keep = m_builtIn;
    text = keep->Find(id);
    return text != nullptr && !text->empty() ? text : nullptr;
}

bool CGraphModuleState::HasSatellite() const
{
    std::lock_guard lock(m_mutex);
    return m_satellite != nullptr;
}

CGraphModuleState& CGraphModuleState::Instance()
{
    static CGraphModuleState state;
    return state;
}
