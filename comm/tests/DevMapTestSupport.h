// Helpers of the device-map tests: a temporary folder, raw file bytes and a logger that records its lines.
#pragma once

#include "comm/CDevMap.h"
#include "foundation/CLogger.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/Utf8.h"
#include "foundation/tests/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace devmap_test {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Code page 1251 bytes of a wide literal, as map files hold them.
inline std::string Cp1251(const std::wstring& text)
{
    return CharacterSetConvertTool::ToMultiByte(text);
}

// The folder of the device-map fixtures.
inline std::filesystem::path FixtureFolder()
{
    return KELVARO_DEVMAPS_DIR;
}

// The fields of a variable, for comparing whole maps.
struct VarFields
{
    std::string name;
    int type;
    int count;
    std::uint32_t address;
    std::uint16_t index;
    std::uint16_t attribute;
    std::string comment;

    bool operator==(const VarFields&) const = default;
};

inline void PrintTo(const VarFields& v, std::ostream* os)
{
    *os << v.name << " type " << v.type << " count " << v.count << " address " << v.address << " index " << v.index
        << " attribute " << v.attribute << " comment " << v.comment;
}

inline std::vector<VarFields> Fields(const CDevMap& map)
{
    std::vector<VarFields> result;
    for (CDevMap::Position pos = map.GetFirstVarPosition(); pos != CDevMap::kEndPosition;) {
        const CDevVar* var = map.GetNextVar(pos);
        result.push_back({var->GetName(), var->GetType(), var->GetCount(), var->GetAddress(), var->GetIndex(),
                          var->GetAttribute(), var->GetComment()});
    }
    return result;
}

inline std::vector<std::string> Names(const CDevMap& map)
{
    std::vector<std::string> names;
    for (const VarFields& v : Fields(map))
        names.push_back(v.name);
    return names;
}

inline void Add(CDevMap& map, const VarFields& v)
{
    auto var = std::make_unique<CDevVar>(v.name, static_cast<std::uint8_t>(v.type), static_cast<std::uint8_t>(v.count),
                                         v.address, v.attribute);
    var->SetIndex(v.index);
    var->SetComment(v.comment);
    map.AddVar(std::move(var));
}

// Records every line a CLogger is given; set it as a shared logger or on an object's own logger.
class LineRecorder
{
public:
    void Attach(CLogger& logger)
    {
        logger.SetCallback([this](std::wstring text) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(std::move(text));
        });
    }

    std::vector<std::wstring> Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    // Lines that contain `part`.
    std::size_t Count(const std::wstring& part) const
    {
        std::size_t count = 0;
        for (const std::wstring& line : Lines())
            count += line.find(part) != std::wstring::npos ? 1 : 0;
        return count;
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_lines;
};

}
