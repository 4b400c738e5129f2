// The [MainDB] and [Log] values of "settings.ini" with their defaults written back, and an account's password read.
#include "app/shell/CKelvaroAppSettings.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/Utf8.h"

#include <charconv>
#include <system_error>

namespace {

const char kMainDB[] = "MainDB";
// Stands for "not set" in a [MainDB] key.
const char kNotSet[] = "+++";

constexpr int kDefaultAnswerSeconds = 15;
constexpr int kShortestAnswerSeconds = 2;
constexpr int kLongestAnswerSeconds = 3600;

}

CKelvaroAppSettings::CKelvaroAppSettings() : CIniSettingsBase(L"settings.ini", false)
{
}

std::string CKelvaroAppSettings::GetMainDBValue(const std::string& key, const std::string& defaultValue)
{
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
    int level = m_ini.GetIntValue("level", "Log", -1);
    if (level == -1) {
        level = 1;
        m_ini.SetIntValue("level", level, "Log");
    }
    return level;
}

int CKelvaroAppSettings::GetServerAnswerSeconds(std::string& refused)
{
    refused.clear();
    const IniRecords records = m_ini.GetRecord("server_answer_seconds", kMainDB);
    if (records.empty() || records.front().commentMark != ' ' || records.front().value.empty())
        return kDefaultAnswerSeconds;
    const std::string& value = records.front().value;
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || seconds < kShortestAnswerSeconds
        || seconds > kLongestAnswerSeconds) {
        refused = value;
        return kDefaultAnswerSeconds;
    }
    return seconds;
}

CKelvaroAppSettings::AccountPassword CKelvaroAppSettings::GetAccountPassword(const std::string& key,
                                                                              std::string& password)
{
    const IniRecords records = m_ini.GetRecord(key, "Accounts");
    if (records.empty() || records.front().commentMark != ' ' || records.front().value.empty())
        return AccountPassword::NotGiven;
    const std::string& value = records.front().value;
    // ASCII reads the same either way; code page 1251 letters (0xC0 to 0xFF) are hardly ever followed by the
    // bytes 0x80 to 0xBF that UTF-8 needs after them, so such a value is taken as it stands.
    const std::wstring wide = Utf8ToWide(value);
    if (WideToUtf8(wide) != value) {
        password = value;
        return AccountPassword::Given;
    }
    std::string converted;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(wide, converted))
        return AccountPassword::Unconvertible;
    password = std::move(converted);
    return AccountPassword::Given;
}
