// Device-map variables and look-ups; the version 1 and 2 map file readers and the version 2 writer.
#include "comm/CDevMap.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/CIniFile.h"
#include "foundation/CoMemIniFile.h"
#include "foundation/HexConversion.h"
#include "foundation/Transliterator.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

// The section that carries the device name and version instead of a variable; ReadBackFault
// rejects a variable with this name so that it cannot be read back as the device identity.
const char kDeviceIdSection[] = "=DeviceID=";

std::wstring W(const std::string& text)
{
    return CharacterSetConvertTool::ToWide(text);
}

bool FileExists(const std::wstring& path)
{
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as missing instead of
    // throwing.
    return std::filesystem::exists(ToFileSystemPath(path), error);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::uint32_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint32_t>(c - 'A' + 10);
    // Only called after IsHexDigit, so anything that is no decimal digit or upper-case letter here
    // is a lower-case one.
    return static_cast<std::uint32_t>(c - 'a' + 10);
}

// Reads an "Address" value: leading white space, a sign and a "0x" prefix are accepted, reading stops
// at the first character that is not a hex digit, and a text without digits gives 0. False when the
// number does not fit into 32 bits or is negative, which no memory address can be.
bool ParseHexAddress(const std::string& text, std::uint32_t& address)
{
    // A text of white space only, like an empty one, is the address 0 and is accepted.
    std::size_t i = text.find_first_not_of(" \t\r\n\v\f");
    if (i == std::string::npos) {
        address = 0;
        return true;
    }
    bool negative = false;
    // The sign is consumed here; "-0" reads as 0 and passes, and any other negative number is
    // rejected below.
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    // "0x" counts as a prefix only when a digit follows; "0xZ" reads as the number 0, as strtoul does.
    if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && IsHexDigit(text[i + 2]))
        i += 2;
    std::uint64_t value = 0;
    for (; i < text.size() && IsHexDigit(text[i]); ++i) {
        // Tested after every digit, so the 64-bit sum stops before it could wrap. "100000000",
        // nine significant digits, gives 0x100000000 and fails; leading zeros add nothing.
        value = value * 16 + HexDigitValue(text[i]);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    if (negative && value != 0)
        return false;
    address = static_cast<std::uint32_t>(value);
    return true;
}

// Reads a version 1 field of hexadecimal digits (empty gives 0). False, with the reason, for a character
// that is no hex digit and for a number above `maximum`, which would otherwise lose its first digits.
bool ReadHexField(const std::string& text, std::uint32_t maximum, std::uint32_t& value, std::wstring& error)
{
    // HexToNumber throws on a character that is no hex digit; its message becomes the reason.
    try {
        value = HexToNumber(text.c_str(), static_cast<int>(text.size()));
    } catch (const CHexConvertException& e) {
        error = e.GetText();
        return false;
    }
    // Digits after the leading zeros; when every digit is 0, find_first_not_of gives npos, the
    // minimum is the length and the count is 0. "000001FF" has 3 significant digits.
    const std::size_t significant = text.size() - std::min(text.size(), text.find_first_not_of('0'));
    // More than 8 significant digits cannot have fit in 32 bits, so the value alone cannot show
    // the overflow.
    if (significant > 8 || value > maximum) {
        wchar_t limit[16];
        // The limit is printed in hex, as the field is written.
        std::swprintf(limit, std::size(limit), L"%X", static_cast<unsigned>(maximum));
        error = L"Value '" + W(text) + L"' is out of range, at most " + limit;
        return false;
    }
    return true;
}

// The records of a map file split by section. CoIniFile copies every record for each look-up; looking a
// key up among the records of its own section gives the same first match without that copying.
class SectionFiles
{
public:
    // Each record is moved into the group of its section name, in file order within that section;
    // records of a section name that appears twice end up in one group.
    explicit SectionFiles(CoMemIniFile& file)
    {
        IniRecords all;
        file.Load({}, all);
        std::map<std::string, IniRecords> bySection;
        for (IniRecord& record : all)
            bySection[record.section].push_back(std::move(record));
        for (auto& [section, records] : bySection) {
            auto sectionFile = std::make_unique<CoMemIniFile>();
            // Each group is written into its own in-memory file, so a look-up there sees only that
            // section's records.
            sectionFile->Save({}, records);
            m_files.emplace(section, std::move(sectionFile));
        }
    }

    // Every section of the file has one.
    CoMemIniFile& Of(const std::string& section) { return *m_files.at(section); }

private:
    // Keyed by section name; at() throws for a name that was not in the loaded file.
    std::map<std::string, std::unique_ptr<CoMemIniFile>> m_files;
};

// Keeps a device-reported text from steering the file name: only ASCII letters, digits, ' ', '.', '_'
// and '-' stay, anything else (a '/', a ':', a control character, a byte above 127) becomes '_'.
std::string SanitiseFileNamePart(const std::string& text)
{
    // Works byte by byte on the text after any transliteration, so each byte of a character that
    // was not converted becomes its own '_'.
    std::string result = text;
    for (char& c : result) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == ' ' || c == '.' || c == '_' || c == '-';
        if (!keep)
            c = '_';
    }
    return result;
}

// A value stays on its line, and keeps its end only when that is no blank, tab or carriage return, which
// the reader trims.
bool ValueReadsBack(const std::string& value)
{
    // The reader trims trailing blanks, tabs and carriage returns, so a value ending in one would
    // come back shorter.
    return value.find('\n') == std::string::npos &&
           (value.empty() || std::string(" \t\r").find(value.back()) == std::string::npos);
}

// A section name stays on its line and ends at the first ']'.
bool SectionReadsBack(const std::string& section)
{
    // An embedded ']' would cut the section name short when read back.
    return !section.empty() && section.find_first_of("]\n") == std::string::npos;
}

}

CDevMap::CDevMap(const std::string& name, const std::string& version)
    : m_name(name), m_version(version)
{
    ConfigureLog(L"CDevMap");
}

CDevMap::CDevMap(const CDevMap& other)
    : CLoggable()
{
    ConfigureLog(L"CDevMap");
    CopyFrom(other);
}

CDevMap::~CDevMap()
{
    ClearVars();
}

void CDevMap::CopyFrom(const CDevMap& other)
{
    // Without this guard ClearVars would destroy the source's variables before they were copied.
    if (&other == this)
        return;
    ClearVars();
    m_name = other.m_name;
    m_version = other.m_version;
    // Each variable is copied into a new CDevVar, so the two maps share none.
    m_vars.reserve(other.m_vars.size());
    for (const auto& var : other.m_vars)
        m_vars.push_back(std::make_unique<CDevVar>(*var));
}

bool CDevMap::IsSameDevice(const std::string& name, const std::string& version) const
{
    return m_name == name && m_version == version;
}

bool CDevMap::IsSameDevice(const CDevMap& other) const
{
    return IsSameDevice(other.m_name, other.m_version);
}

void CDevMap::AddVar(std::unique_ptr<CDevVar> var)
{
    // A null pointer is ignored, so every entry of m_vars can be dereferenced.
    if (var)
        m_vars.push_back(std::move(var));
}

void CDevMap::ClearVars()
{
    m_vars.clear();
}

CDevMap::Position CDevMap::GetFirstVarPosition() const
{
    // A position is an index into m_vars. The walk is GetFirstVarPosition, then GetNextVar until
    // the position becomes kEndPosition.
    return m_vars.empty() ? kEndPosition : 0;
}

const CDevVar* CDevMap::GetNextVar(Position& position) const
{
    // A position at or past the end gives null and becomes kEndPosition.
    if (position >= m_vars.size()) {
        position = kEndPosition;
        return nullptr;
    }
    const CDevVar* var = m_vars[position].get();
    // The last variable sets the position straight to kEndPosition, so a loop that stops there
    // sees every variable once.
    position = position + 1 < m_vars.size() ? position + 1 : kEndPosition;
    return var;
}

CDevVar* CDevMap::GetNextVar(Position& position)
{
    // The non-const overload reuses the const walk; the cast is sound because this map itself is
    // not const.
    return const_cast<CDevVar*>(static_cast<const CDevMap&>(*this).GetNextVar(position));
}

bool CDevMap::HasVar(const std::string& name) const
{
    for (const auto& var : m_vars) {
        if (var->GetName() == name)
            return true;
    }
    return false;
}

// Linear scan; the first variable with the name wins, and kNoIndex comes back when there is none.
std::uint16_t CDevMap::GetIndexByName(const std::string& name) const
{
    for (const auto& var : m_vars) {
        if (var->GetName() == name)
            return var->GetIndex();
    }
    return CDevVar::kNoIndex;
}

std::uint32_t CDevMap::GetAddressByName(const std::string& name) const
{
    for (const auto& var : m_vars) {
        if (var->GetName() == name)
            return var->GetAddress();
    }
    return CDevVar::kNoAddress;
}

// The first variable with the index wins; no match gives an empty name.
std::string CDevMap::GetNameByIndex(std::uint16_t index) const
{
    for (const auto& var : m_vars) {
        if (var->GetIndex() == index)
            return var->GetName();
    }
    return {};
}

std::string CDevMap::GetNameByAddress(std::uint32_t address, std::uint8_t type) const
{
    for (const auto& var : m_vars) {
        const std::uint32_t start = var->GetAddress();
        // The 64-bit end keeps a range near 4 GiB from wrapping.
        if (var->GetType() != type || !var->HasAddress())
            continue;
        // The range is start to start plus the byte size, end excluded. Start 0xFFFFFFF0 with 32
        // bytes ends at 0x100000010, which in 32 bits would wrap to 0x10 and match nothing.
        const std::uint64_t end = static_cast<std::uint64_t>(start) + var->GetByteSize();
        if (address >= start && address < end)
            return var->GetName();
    }
    return {};
}

bool CDevMap::OpenFile(const std::wstring& path, const std::wstring& conversionError, CoMemIniFile& file)
{
    // Cleared first, so a failed open leaves no variables; the name and version keep their earlier
    // values.
    ClearVars();
    if (!FileExists(path)) {
        LogBoth(3, L"The device map file '" + path + L"' does not exist");
        return false;
    }
    std::string multiBytePath;
    // The INI loader takes a multibyte path.
    if (!CharacterSetConvertTool().UnicodeToMultiByte(path, multiBytePath)) {
        LogBoth(3, conversionError);
        return false;
    }
    if (!file.LoadFromFile(multiBytePath)) {
        LogBoth(3, L"Failed to load file '" + path + L"'");
        return false;
    }
    return true;
}

bool CDevMap::LoadDm2(const std::wstring& path)
{
    CoMemIniFile file;
    if (!OpenFile(path, L"Ошибка преобразования в мультибайт строки с названием файла: '" + path + L"'.", file))
        return false;
    // Built once, so each key look-up below searches one section's records instead of the whole
    // file.
    SectionFiles sections(file);

    // Sections are visited in file order, so variables keep that order; the device identity
    // section may come anywhere.
    for (const IniRecord& header : file.GetSections()) {
        const std::string& section = header.section;
        CoMemIniFile& ini = sections.Of(section);
        // Built from the name and version read so far, so sections before the identity section
        // report the earlier ones.
        const std::wstring where = L" in the device map [" + W(m_name) + L"/" + W(m_version) + L"], file: " + path;
        if (section == kDeviceIdSection) {
            // A missing key leaves a visible marker instead of an empty name or version.
            m_name = ini.GetValue("Name", section, "DevName_Error");
            m_version = ini.GetValue("Version", section, "DevVersion_Error");
            continue;
        }
        if (ini.IsSectionCommented(section)) {
            LogBoth(1, L"The commented out variable '" + W(section) + L"' is" + where);
            continue;
        }
        if (section.empty()) {
            LogBoth(3, L"Variable name does not specified. File: " + path);
            continue;
        }
        // Of two sections with one name, the first kept variable stays and the later one is logged
        // and dropped.
        if (HasVar(section)) {
            LogBoth(2, L"Duplicated variable name '" + W(section) + L"'" + where);
            continue;
        }
        const std::string comment = ini.GetValue("Comment", section, "");
        // A missing Type defaults to -1, so it goes through the same check as a wrong one.
        const int type = ini.GetIntValue("Type", section, -1);
        if (!CDevVar::IsValidType(type)) {
            LogBoth(3, L"Incorrect value of the '" + W(section) + L"' variable type" + where);
            continue;
        }
        const int count = ini.GetIntValue("Count", section, -1);
        if (!CDevVar::IsValidCount(count)) {
            LogBoth(3, L"Incorrect value of the '" + W(section) + L"' variable size" + where);
            continue;
        }
        // Writable holds the 16-bit attribute; it defaults to 0, and values outside 0 to 0xFFFF
        // are rejected.
        const int attribute = ini.GetIntValue("Writable", section, 0);
        if (attribute < 0 || attribute > 0xFFFF) {
            LogBoth(3, L"Incorrect value of the '" + W(section) + L"' variable attribute" + where);
            continue;
        }
        std::uint32_t address = 0;
        // A missing Address reads as an empty text, which ParseHexAddress turns into 0.
        if (!ParseHexAddress(ini.GetValue("Address", section, ""), address)) {
            LogBoth(3, L"Incorrect value of the '" + W(section) + L"' variable address" + where);
            continue;
        }
        // A missing Index defaults to kNoIndex; the range check keeps the value within 16 bits for
        // the cast below.
        const int index = ini.GetIntValue("Index", section, CDevVar::kNoIndex);
        if (index < 0 || index > CDevVar::kNoIndex) {
            LogBoth(3, L"Incorrect value of the '" + W(section) + L"' variable index" + where);
            continue;
        }
        // A variable needs at least a memory address or an index to be reachable on the device.
        if (!CDevVar::HasPlace(address, static_cast<std::uint16_t>(index))) {
            LogBoth(3, L"Nor address nor index of the variable '" + W(section) + L"' does not specified" + where);
            continue;
        }
        auto var = std::make_unique<CDevVar>(section, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(count),
                                             address, static_cast<std::uint16_t>(attribute));
        var->SetIndex(static_cast<std::uint16_t>(index));
        var->SetComment(comment);
        m_vars.push_back(std::move(var));
    }
    return true;
}

bool CDevMap::LoadIni(const std::wstring& path)
{
    CoMemIniFile file;
    if (!OpenFile(path, L"Failed to convert unicode file name string to multibyte string. File name: '" + path + L"'.", file))
        return false;
    // The section headers in file order, taken before SectionFiles regroups the records.
    const IniRecords headers = file.GetSections();
    SectionFiles sections(file);

    std::string header;
    // The first section holding a '/' is the "name/version" header; every section before it is
    // logged as unknown.
    for (const IniRecord& record : headers) {
        if (record.section.find('/') != std::string::npos) {
            header = record.section;
            break;
        }
        LogBoth(2, L"Unknown section '" + W(record.section) + L"' has been found in the device map file (" + path + L")");
    }
    // A file without such a header loads no variables and still counts as loaded.
    if (header.empty())
        return true;
    // The header's ID must be 1 for this format.
    if (sections.Of(header).GetIntValue("ID", header, 0) != 1) {
        LogBoth(3, L"Wrong file format of the device map file: '" + path + L"'");
        return false;
    }
    // Split at the first '/', so the version keeps any later slashes.
    const std::size_t slash = header.find('/');
    m_name = header.substr(0, slash);
    m_version = header.substr(slash + 1);

    // Each variable section is "1-" followed by its hex address: "1-0000A000" gives 0xA000.
    for (const IniRecord& record : headers) {
        const std::string& section = record.section;
        CoMemIniFile& ini = sections.Of(section);
        const std::wstring where = L" - section: " + W(section) + L" (" + path + L")";
        if (section.compare(0, 2, "1-") != 0) {
            LogBoth(2, L"Unknown variable '" + W(section) + L"' has been found in the device map file " + W(header) +
                                L" (" + path + L")");
            continue;
        }
        if (ini.IsSectionCommented(section)) {
            LogBoth(1, L"The commented out variable '" + W(section) + L"' is in the device map file " + W(header) +
                                L" (" + path + L")");
            continue;
        }
        std::uint32_t address = 0;
        std::wstring error;
        // The address comes from the section name and may use the full 32 bits.
        if (!ReadHexField(section.substr(2), 0xFFFFFFFF, address, error)) {
            LogBoth(3, error + where);
            continue;
        }
        // Address 0 is no address, and a version 1 variable has no index.
        if (!CDevVar::HasPlace(address, CDevVar::kNoIndex)) {
            LogBoth(3, L"Nor address nor index of the variable does not specified" + where);
            continue;
        }
        const int type = ini.GetIntValue("Type", section, -1);
        if (!CDevVar::IsValidType(type)) {
            LogBoth(3, L"Incorrect value of the variable type" + where + L", Type=" + W(ini.GetValue("Type", section, "")));
            continue;
        }
        // Count defaults to 0 here, where LoadDm2 uses -1.
        const int count = ini.GetIntValue("Count", section, 0);
        if (!CDevVar::IsValidCount(count)) {
            LogBoth(3, L"Incorrect value of the variable size" + where + L", Count=" + W(ini.GetValue("Count", section, "")));
            continue;
        }
        const std::string func = ini.GetValue("Func", section, "");
        std::uint32_t attribute = 0;
        // Func is the attribute, written in hex; empty gives 0, and above 0xFFFF is rejected.
        if (!ReadHexField(func, 0xFFFF, attribute, error)) {
            LogBoth(3, error + where + L", Func=" + W(func));
            continue;
        }
        // The variable's name comes from the Name key, not from the section name.
        const std::string name = ini.GetValue("Name", section, "");
        if (name.empty()) {
            LogBoth(3, L"Variable name does not specified" + where);
            continue;
        }
        if (HasVar(name)) {
            LogBoth(2, L"Duplicated variable name '" + W(name) + L"' in the device map file " + W(header) + L" (" + path +
                                L")");
            continue;
        }
        auto var = std::make_unique<CDevVar>(name, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(count), address,
                                             static_cast<std::uint16_t>(attribute));
        var->SetComment(ini.GetValue("Comment", section, ""));
        m_vars.push_back(std::move(var));
    }
    return true;
}

bool CDevMap::SaveToFile(const std::wstring& path, int formatVersion)
{
    std::string multiBytePath;
    // A path that cannot be converted fails before any other check.
    if (!CharacterSetConvertTool().UnicodeToMultiByte(path, multiBytePath)) {
        LogBoth(3, L"Failed to convert unicode file name string to multibyte string. File name: '" + path + L"'.");
        return false;
    }
    // Only the version 2 layout can be written.
    if (formatVersion != 2) {
        LogBoth(3, L"Device map file format version " + std::to_wstring(formatVersion) +
                            L" cannot be written, only version 2. File: '" + path + L"'");
        return false;
    }
    // Checked before anything is written, so a map that would read back differently leaves an
    // existing file as it is.
    if (const std::wstring fault = ReadBackFault(); !fault.empty()) {
        LogBoth(3, L"Device map [" + W(m_name) + L"/" + W(m_version) +
                       L"] cannot be written, it would not read back the same: " + fault + L". File: '" + path + L"'");
        return false;
    }
    // The file is rewritten from scratch in the layout the INI writer gives when the keys are set one by one
    // (each new key goes to the top of its section), built here in one pass instead of one file pass per key.
    IniRecords records;
    // Each section header takes its comment; variables get "; -\n".
    const auto addSection = [&records](const std::string& section, const std::string& comment) {
        IniRecord header;
        header.comment = comment;
        header.section = section;
        header.kind = IniRecord::Kind::Section;
        records.push_back(std::move(header));
    };
    // A key joins the section of the last record pushed, so keys must follow their addSection
    // call.
    const auto addKey = [&records](const std::string& key, const std::string& value) {
        IniRecord record;
        record.section = records.back().section;
        record.key = key;
        record.value = value;
        records.push_back(std::move(record));
    };
    // The identity section comes first, ahead of every variable.
    addSection(kDeviceIdSection, "");
    addKey("Name", m_name);
    addKey("Version", m_version);
    for (const auto& var : m_vars) {
        char address[16];
        // Eight upper-case hex digits with leading zeros, which ParseHexAddress reads back
        // exactly; a variable without an address writes its value as well.
        std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(var->GetAddress()));
        addSection(var->GetName(), "; -\n");
        // The same keys LoadDm2 reads, so a saved map loads back with the same fields.
        addKey("Type", std::to_string(var->GetType()));
        addKey("Count", std::to_string(var->GetCount()));
        addKey("Writable", std::to_string(var->GetAttribute()));
        addKey("Address", address);
        addKey("Index", std::to_string(var->GetIndex()));
        addKey("Comment", var->GetComment());
    }
    if (!CIniFile().Save(multiBytePath, records)) {
        LogBoth(3, L"Failed to write the device map file '" + path + L"'");
        return false;
    }
    return true;
}

// Returns the first problem found, or an empty text when the map would load back as it is; each
// test matches something LoadDm2 rejects, trims or reads differently.
std::wstring CDevMap::ReadBackFault() const
{
    // The head reader of the cache needs both, and the file's lines must keep them.
    if (m_name.empty() || m_version.empty())
        return L"the device name or the version is empty";
    // The reader would trim or split such a value, so the loaded map would differ.
    if (!ValueReadsBack(m_name) || !ValueReadsBack(m_version))
        return L"the device name or the version holds a line break or ends in a blank";
    std::vector<std::string_view> names;
    for (const auto& var : m_vars) {
        const std::string& name = var->GetName();
        const std::wstring variable = L"variable '" + W(name) + L"' ";
        if (name.empty())
            return L"a variable has no name";
        // A variable named like the identity section would be read back as the device's name and
        // version.
        if (!SectionReadsBack(name) || name == kDeviceIdSection)
            return variable + L"has a name that cannot be a section of the file";
        if (!CDevVar::IsValidType(var->GetType()))
            return variable + L"has the type code " + std::to_wstring(var->GetType()) + L", not one of 0 to 6, 8, 9";
        if (!CDevVar::IsValidCount(var->GetCount()))
            return variable + L"has " + std::to_wstring(var->GetCount()) + L" elements, not 1 to " +
                   std::to_wstring(CDevVar::kMaxCount);
        if (!CDevVar::HasPlace(var->GetAddress(), var->GetIndex()))
            return variable + L"has neither a memory address nor an index";
        if (!ValueReadsBack(var->GetComment()))
            return variable + L"has a comment that holds a line break or ends in a blank";
        // Views into the variables' own names, valid while m_vars is not changed during this call.
        names.push_back(name);
    }
    // Sorting puts equal names side by side, so adjacent_find finds a duplicate; LoadDm2 would
    // drop the second one.
    std::sort(names.begin(), names.end());
    if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
        return L"two variables are named '" + W(std::string(*twice)) + L"'";
    return {};
}

bool CDevMap::SaveToFolder(const std::wstring& folder, const std::wstring& fileName)
{
    // Surrounding quotes, then trailing '/', then trailing '\' are stripped; "\"C:\\maps\\\""
    // becomes C:\maps before "/" and the name are added.
    std::wstring target = folder;
    while (!target.empty() && target.front() == L'"')
        target.erase(0, 1);
    while (!target.empty() && target.back() == L'"')
        target.pop_back();
    while (!target.empty() && target.back() == L'/')
        target.pop_back();
    while (!target.empty() && target.back() == L'\\')
        target.pop_back();

    std::wstring name = fileName;
    if (name.empty()) {
        std::string deviceName = m_name;
        std::string version = m_version;
        const Transliterator transliterator;
        // Only a text holding Cyrillic is transliterated; the result then goes through
        // SanitiseFileNamePart.
        if (transliterator.ContainsCyrillic(deviceName))
            transliterator.Apply(deviceName);
        if (transliterator.ContainsCyrillic(version))
            transliterator.Apply(version);
        // Name "ABC 1/2" and version "v2:1" give "ABC 1_2_v2_1.dm2". The "_" and ".dm2" parts mean
        // the result is never empty, so front() below has a character.
        std::string composed = SanitiseFileNamePart(deviceName) + "_" + SanitiseFileNamePart(version) + ".dm2";
        // A leading '.' would hide the file or, as "..", leave the folder.
        if (composed.front() == '.')
            composed.front() = '_';
        name = W(composed);
    }
    // A map saved this way is always written in format version 2.
    return SaveToFile(target + L"/" + name, 2);
}
