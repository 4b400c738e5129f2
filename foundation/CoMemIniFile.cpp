// Loading and saving the in-memory records from and to disk; the file operations work on those records.
#include "foundation/CoMemIniFile.h"

CoMemIniFile::CoMemIniFile()
{
    BindPath("<memory>");
}

bool CoMemIniFile::LoadFromFile(const std::string& path)
{
    return CIniFile::Load(path, m_records);
}

bool CoMemIniFile::SaveToFile(const std::string& path)
{
    return CIniFile::Save(path, m_records);
}

bool CoMemIniFile::Load(const std::string&, IniRecords& records)
{
    records = m_records;
    return true;
}

bool CoMemIniFile::Save(const std::string&, const IniRecords& records)
{
    m_records = records;
    return true;
}
