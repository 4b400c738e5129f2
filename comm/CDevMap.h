// The device map of one logger model and firmware: its variables, their look-ups and the map files.
#pragma once

#include "comm/CDevVar.h"
#include "foundation/CLoggable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CoMemIniFile;

// A map is identified by its (device name, version) pair and owns its variables. Names, versions and
// variable texts are code page 1251; paths are wide. A map and the variables it hands out belong to the
// thread that owns it (the device-map library hands its maps out for reading only).
class CDevMap : public CLoggable
{
public:
    // A walking position over the variables; kEndPosition once the walk is over.
    using Position = std::size_t;
    static constexpr Position kEndPosition = static_cast<Position>(-1);

    CDevMap(const std::string& name, const std::string& version);
    // A deep copy of the other map's name, version and variables (not of its loggers).
    CDevMap(const CDevMap& other);
    CDevMap& operator=(const CDevMap& other) = delete;
    ~CDevMap() override;

    void CopyFrom(const CDevMap& other);

    const std::string& GetName() const { return m_name; }
    const std::string& GetVersion() const { return m_version; }
    bool IsSameDevice(const std::string& name, const std::string& version) const;
    bool IsSameDevice(const CDevMap& other) const;

    // Appends the variable; the map owns it from now on.
    void AddVar(std::unique_ptr<CDevVar> var);
    void ClearVars();

    // Walks the variables in order: GetNextVar returns the variable at `position` and moves it on.
    Position GetFirstVarPosition() const;
    const CDevVar* GetNextVar(Position& position) const;
    CDevVar* GetNextVar(Position& position);

    // The look-ups take the first variable that matches.
    bool HasVar(const std::string& name) const;
    // CDevVar::kNoIndex when no variable has that name.
    std::uint16_t GetIndexByName(const std::string& name) const;
    // CDevVar::kNoAddress when no variable has that name.
    std::uint32_t GetAddressByName(const std::string& name) const;
    // Empty when no variable has that index.
    std::string GetNameByIndex(std::uint16_t index) const;
    // The variable of that type whose bytes cover the address; variables without an address never match.
    // Empty when none does.
    std::string GetNameByAddress(std::uint32_t address, std::uint8_t type) const;

    // Readers of the two file formats. They replace the variables and take name and version from the
    // file when it names them. False (and no variables) when the file is missing, cannot be read or
    // is not a map of that format; a variable with bad values is logged and skipped, the rest is read.
    bool LoadDm2(const std::wstring& path);
    bool LoadIni(const std::wstring& path);

    // Writes the map as a version 2 file, replacing the file through a temporary one. Only format
    // version 2 is written; false for any other, when the file cannot be written, and, logged with the
    // reason, when the reader would not give the same map back: an empty device name or version, a
    // variable that breaks the rules of CDevVar, one without a name or with the name of another, a line
    // break or ']' in a name, a name or text ending in a blank.
    bool SaveToFile(const std::wstring& path, int formatVersion);

    // Writes the map into `folder`; an empty file name becomes "<name>_<version>.dm2", with Cyrillic
    // letters written in Latin and every character but letters, digits, ' ', '.', '_' and '-' replaced
    // by '_', so the file always lands inside `folder`.
    bool SaveToFolder(const std::wstring& folder, const std::wstring& fileName);

private:
    // Why the file written from this map would not read back as the same map; empty when it would.
    std::wstring ReadBackFault() const;
    // Clears the variables and loads the map file; false, logged, when it is missing or unreadable.
    bool OpenFile(const std::wstring& path, const std::wstring& conversionError, CoMemIniFile& file);

    std::string m_name;
    std::string m_version;
    std::vector<std::unique_ptr<CDevVar>> m_vars;
};
