// The graph library's resources: its own English string table, or the table of a loaded language file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CStringTable;

// Any thread may read the current table; a caller keeps the table it got even when another is set.
class CGraphModuleState
{
public:
    CGraphModuleState();

    std::shared_ptr<const CStringTable> Table() const;
    // Makes `satellite` the current table; null gives the library its own table back.
    void SetSatellite(std::shared_ptr<const CStringTable> satellite);
    bool HasSatellite() const;
    // The text of `id` from the current table; from the library's own table when the current one lacks it or
    // holds it empty. Null when neither has a text.
    const std::wstring* Find(std::uint32_t id, std::shared_ptr<const CStringTable>& keep) const;

    // The state of the library's module, which CMsg and CFMsg read.
    static CGraphModuleState& Instance();

    static const char* const kBuiltInTable;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const CStringTable> m_builtIn;
    std::shared_ptr<const CStringTable> m_satellite;
};
