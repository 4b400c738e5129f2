// Reading the device name and version from the head of a map file.
#include "comm/CDevMapIniFile.h"

#include "foundation/CIniLineParser.h"
#include "foundation/Utf8.h"

#include <fstream>

namespace {

const char kDeviceIdSection[] = "=DeviceID=";

// The next record of the file, read with the INI reader's own line rules, so that a commented-out line
// is an entry to the head reader exactly when it is one to the full reader.
bool NextRecord(std::istream& in, CIniLineParser& parser, IniRecord& record)
{
    std::string line;
    while (std::getline(in, line)) {
        if (parser.Feed(line, record))
            return true;
    }
    return false;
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
    CIniLineParser parser;
    IniRecord record;
    // The first entry must be the identity header; the full reader takes it commented out as well.
    if (!NextRecord(in, parser, record) || !record.IsSection() || record.section != kDeviceIdSection)
        return Fail(L"Incorrect file format '" + m_path + L"'");
    bool nameSeen = false;
    bool versionSeen = false;
    // The first key of each name counts, commented out or not, as in the full reader's look-up; the identity
    // section may be given more than once in a row.
    while (NextRecord(in, parser, record) && (!record.IsSection() || record.section == kDeviceIdSection)) {
        if (!record.IsKey())
            continue;
        if (record.key == "Name" && !nameSeen) {
            m_name = record.value;
            nameSeen = true;
        } else if (record.key == "Version" && !versionSeen) {
            m_version = record.value;
            versionSeen = true;
        }
    }
    if (m_name.empty() || m_version.empty())
        return Fail(L"Incorrect file format '" + m_path + L"'.");
    return true;
}

bool CDevMapIniFile::ReadIniHead(std::istream& in)
{
    CIniLineParser parser;
    IniRecord record;
    // The header "[name/version]" must be the first entry; commented out, the full reader still takes it.
    if (NextRecord(in, parser, record) && record.IsSection()) {
        const std::size_t slash = record.section.find('/');
        if (slash != std::string::npos && slash > 0 && slash + 1 < record.section.size()) {
            m_name = record.section.substr(0, slash);
            m_version = record.section.substr(slash + 1);
            return true;
        }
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
