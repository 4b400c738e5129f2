/*
 * Reads and writes the program's settings in settings.ini through the base class's m_ini. Reading
 * a [MainDB] value or the log level writes the default back when the key is absent, so the file
 * gains that key on first use.
 */
#include "app/CKelvaroAppSettings.h"

namespace {

const char kMainDB[] = "MainDB";
// Stands for "not set" in a [MainDB] key.
const char kNotSet[] = "+++";

}

CKelvaroAppSettings::CKelvaroAppSettings() : CIniSettingsBase(L"settings.ini", false)
{
}

std::string CKelvaroAppSettings::GetMainDBValue(const std::string& key, const std::string& defaultValue)
{
    // The "+++" sentinel is what separates a missing key from a stored value. Any other stored
    // text, even an empty one, is returned unchanged and not overwritten.
    std::string value = m_ini.GetValue(key, kMainDB, kNotSet);
    if (value == kNotSet) {
        value = defaultValue;
        m_ini.SetValue(key, value, kMainDB);
    }
    return value;
}

std::string CKelvaroAppSettings::GetServer()
{
    return GetMainDBValue("server", "127.0.0.1");
}

void CKelvaroAppSettings::SetServer(const std::string& server)
{
    m_ini.SetValue("server", server, kMainDB);
}

std::string CKelvaroAppSettings::GetDatabase()
{
    return GetMainDBValue("database", "LoggersDB");
}

void CKelvaroAppSettings::SetDatabase(const std::string& database)
{
    m_ini.SetValue("database", database, kMainDB);
}

int CKelvaroAppSettings::GetLogLevel()
{
    // -1 doubles as "missing", so a stored -1 is also replaced by 1 and written back.
    int level = m_ini.GetIntValue("level", "Log", -1);
    if (level == -1) {
        level = 1;
        m_ini.SetIntValue("level", level, "Log");
    }
    return level;
}

std::string CKelvaroAppSettings::GetAccountPassword(const std::string& key, const std::string& defaultPassword)
{
    const IniRecords records = m_ini.GetRecord(key, "Accounts");
    // Only the first record counts. A record whose comment mark is anything but a blank is treated
    // as absent, and the default password is returned.
    if (records.empty() || records.front().commentMark != ' ')
        return defaultPassword;
    return records.front().value;
}
