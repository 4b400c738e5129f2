// An INI file held in memory, loaded from and saved to disk on request.
#pragma once

#include "foundation/CoIniFile.h"

#include <string>

// All CoIniFile operations work on the records in memory; the disk is touched only by LoadFromFile
// and SaveToFile. Callers that change many values use it to write once. Owned by one thread.
class CoMemIniFile : public CoIniFile
{
public:
    CoMemIniFile();
    ~CoMemIniFile() override = default;

    // Replaces the records in memory by the file's; false, and the records stay, when it cannot be read.
    bool LoadFromFile(const std::string& path);

    // False when the file cannot be written; the file is then unchanged.
    bool SaveToFile(const std::string& path);

    // Both ignore the path and always succeed.
    bool Load(const std::string& path, IniRecords& records) override;
    bool Save(const std::string& path, const IniRecords& records) override;

private:
    IniRecords m_records;
};
