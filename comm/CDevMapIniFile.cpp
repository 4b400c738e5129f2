// Reading the device name and version from the head of a map file.
#include "comm/CDevMapIniFile.h"

#include "foundation/Utf8.h"

#include <fstream>

namespace {

// Lines are trimmed as the INI reader trims them, so the head reads what the full map reader reads.
std::string Trimmed(const std::string& line)
{
    const char* const blanks = " \t\r\n";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool IsCommentOrEmpty(const std::string& line)
{
    return line.empty() || line.front() == ';' || line.front() == '#';
}

}

CDevMapIniFile::CDevMapIniFile(const std::wstring& path)
    : m_path(path)
{
}

bool CDevMapIniFile::ReadDeviceId()
{
    m_name.clear();
    m_version.clear();
    const std::size_t dot = m_path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : m_path.substr(dot);
    const bool dm2 = extension.starts_with(L".dm2");
    if (!dm2 && !extension.starts_with(L".ini"))
        return Fail(L"Unknown device map file extension '" + m_path + L"'");

    std::ifstream in(ToFileSystemPath(m_path), std::ios::binary);
    if (!in)
        return Fail(L"Can not open file for reading '" + m_path + L"'");
    return dm2 ? ReadDm2Head(in) : ReadIniHead(in);
}

bool CDevMapIniFile::ReadDm2Head(std::istream& in)
{
    std::string line;
    bool headerSeen = false;
    bool nameSeen = false;
    bool versionSeen = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (IsCommentOrEmpty(line))
            continue;
        if (!headerSeen) {
            if (!line.starts_with("[=DeviceID=]"))
                return Fail(L"Incorrect file format '" + m_path + L"'");
            headerSeen = true;
            continue;
        }
        if (line.front() == '[')
            break;
        // The first "=" splits key and value and the first line of a key counts, as in the INI reader.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        if (key == "Name" && !nameSeen) {
            m_name = line.substr(equals + 1);
            nameSeen = true;
        } else if (key == "Version" && !versionSeen) {
            m_version = line.substr(equals + 1);
            versionSeen = true;
        }
    }
    if (!headerSeen)
        return Fail(L"Incorrect file format '" + m_path + L"'");
    if (m_name.empty() || m_version.empty())
        return Fail(L"Incorrect file format '" + m_path + L"'.");
    return true;
}

bool CDevMapIniFile::ReadIniHead(std::istream& in)
{
    std::string line;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (IsCommentOrEmpty(line))
            continue;
        // The header is "[name/version]"; the section name ends at the first ']' as in the INI reader.
        const std::size_t close = line.find(']');
        const std::size_t slash = line.find('/');
        if (line.front() != '[' || close == std::string::npos || slash == std::string::npos || slash > close)
            break;
        m_name = line.substr(1, slash - 1);
        m_version = line.substr(slash + 1, close - slash - 1);
        if (m_name.empty() || m_version.empty())
            break;
        return true;
    }
    return Fail(L"Incorrect file format '" + m_path + L"'");
}

bool CDevMapIniFile::Fail(const std::wstring& error)
{
    m_name.clear();
    m_version.clear();
    m_error = error;
    return false;
}
