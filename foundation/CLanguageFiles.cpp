// Listing and reading language files, loading a language with its fallbacks, and language ids to locale names.
#include "foundation/CLanguageFiles.h"

#include "foundation/CStringTable.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// One row linking a language identifier to its locale name and three-letter abbreviation. The
// lookups below search the table front to back, so for a primary language the first row with that
// prefix wins: de_DE comes before de_CH and de_AT.
struct LanguageName
{
    std::uint16_t id;
    const char* locale;
    const wchar_t* abbreviation;
};

constexpr LanguageName kLanguages[] = {
    {0x0402, "bg_BG", L"BGR"}, {0x0404, "zh_TW", L"CHT"}, {0x0405, "cs_CZ", L"CSY"}, {0x0406, "da_DK", L"DAN"},
    {0x0407, "de_DE", L"DEU"}, {0x0408, "el_GR", L"ELL"}, {0x0409, "en_US", L"ENU"}, {0x040B, "fi_FI", L"FIN"},
    {0x040C, "fr_FR", L"FRA"}, {0x040E, "hu_HU", L"HUN"}, {0x0410, "it_IT", L"ITA"}, {0x0411, "ja_JP", L"JPN"},
    {0x0412, "ko_KR", L"KOR"}, {0x0413, "nl_NL", L"NLD"}, {0x0414, "nb_NO", L"NOR"}, {0x0415, "pl_PL", L"PLK"},
    {0x0416, "pt_BR", L"PTB"}, {0x0418, "ro_RO", L"ROM"}, {0x0419, "ru_RU", L"RUS"}, {0x041A, "hr_HR", L"HRV"},
    {0x041B, "sk_SK", L"SKY"}, {0x041D, "sv_SE", L"SVE"}, {0x041F, "tr_TR", L"TRK"}, {0x0422, "uk_UA", L"UKR"},
    {0x0423, "be_BY", L"BEL"}, {0x0424, "sl_SI", L"SLV"}, {0x0425, "et_EE", L"ETI"}, {0x0426, "lv_LV", L"LVI"},
    {0x0427, "lt_LT", L"LTH"}, {0x0437, "ka_GE", L"KAT"}, {0x043F, "kk_KZ", L"KKZ"}, {0x0804, "zh_CN", L"CHS"},
    {0x0807, "de_CH", L"DES"}, {0x0809, "en_GB", L"ENG"}, {0x080C, "fr_BE", L"FRB"}, {0x0816, "pt_PT", L"PTG"},
    {0x0C07, "de_AT", L"DEA"}, {0x0C09, "en_AU", L"ENA"}, {0x0C0A, "es_ES", L"ESN"}, {0x1009, "en_CA", L"ENC"},
};

// The low ten bits hold the primary language and the bits above them the sublanguage: 0x0422 &
// 0x03FF gives 0x0022, and 0x0422 >> 10 gives 1.
constexpr std::uint16_t kPrimaryMask = 0x03FF;
// This is sublanguage 1 in the upper bits. Or-ing it onto a primary language gives its default
// form: 0x0022 | 0x0400 = 0x0422.
constexpr std::uint16_t kDefaultSublanguage = 0x0400;

// Accepts "0x" followed by one to four hex digits, so the value always fits sixteen bits ("0xFFFF"
// at most). A zero or any other text rejects the file, and `language` changes only on success.
bool ParseLanguageLine(std::string line, std::uint16_t& language)
{
    // A line ending in CR LF still has its CR after getline, so it is dropped with trailing blanks
    // before the length check.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.size() < 3 || line.size() > 6 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X'))
        return false;
    unsigned value = 0;
    for (std::size_t i = 2; i < line.size(); ++i) {
        const char ch = line[i];
        unsigned digit = 0;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<unsigned>(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            digit = static_cast<unsigned>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<unsigned>(ch - 'A' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    if (value == 0)
        return false;
    language = static_cast<std::uint16_t>(value);
    return true;
}

bool IsLanguageFileName(const std::wstring& name, const std::wstring& prefix)
{
    static const std::wstring suffix = L".lng";
    // Only length, prefix and suffix are checked. With prefix "app" the name must be "app", any
    // three characters, then ".lng", such as "appUKR.lng"; the language itself comes from the
    // file's first line, not from those characters.
    return name.size() == prefix.size() + 3 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

}

CLanguageFiles::CLanguageFiles(std::wstring prefix, TableSink sink, std::uint16_t exeLanguage,
                               std::wstring programFolder, std::wstring executablePath)
    : m_prefix(std::move(prefix)),
      m_sink(std::move(sink)),
      m_exeLanguage(exeLanguage),
      m_programFolder(std::move(programFolder)),
      m_executablePath(std::move(executablePath))
{
}

void CLanguageFiles::SetLocations(std::wstring programFolder, std::wstring executablePath)
{
    m_programFolder = std::move(programFolder);
    m_executablePath = std::move(executablePath);
}

CLanguageFiles::~CLanguageFiles()
{
    if (m_sink)
        m_sink(nullptr);
}

bool CLanguageFiles::ReadLanguageFile(const std::wstring& path, std::uint16_t& language,
                                      std::shared_ptr<const CStringTable>& table)
{
    // Binary mode keeps line ends as stored: the first line's CR is stripped by ParseLanguageLine,
    // and the rest reaches the table parser as read.
    std::ifstream file(ToFileSystemPath(path), std::ios::binary);
    if (!file)
        return false;
    std::string first;
    if (!std::getline(file, first))
        return false;
    std::uint16_t id = 0;
    if (!ParseLanguageLine(first, id))
        return false;
    const std::string rest((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A read that broke off part-way must not pass for a shorter table.
    if (file.bad())
        return false;
    // The outputs are set only after the whole table has parsed, so on any failure `language` and
    // `table` stay as the caller had them.
    auto parsed = std::make_shared<CStringTable>();
    std::wstring error;
    if (!parsed->Parse(rest, error))
        return false;
    parsed->SetLanguage(id);
    language = id;
    table = std::move(parsed);
    return true;
}

void CLanguageFiles::RebuildLists()
{
    m_languages.clear();
    m_files.clear();
    // The own language is listed first, with the kExeFile marker in place of a path, so
    // m_languages and m_files stay index-aligned. An exeLanguage of 0 adds nothing.
    if (m_exeLanguage != 0) {
        m_languages.push_back(m_exeLanguage);
        m_files.emplace_back(kExeFile);
    }
    // With an error code, an unreadable folder ends the iteration at once instead of throwing,
    // leaving only the own language listed.
    std::error_code ec;
    std::vector<std::wstring> found;
    for (const auto& entry : std::filesystem::directory_iterator(ToFileSystemPath(m_programFolder), ec)) {
        const std::wstring name = FromFileSystemPath(entry.path().filename());
        if (IsLanguageFileName(name, m_prefix))
            found.push_back(m_programFolder + name);
    }
    // Sorting makes the list order independent of directory order. It also fixes which of two
    // files with the same identifier LoadLanguage picks: the first.
    std::sort(found.begin(), found.end());
    for (const std::wstring& path : found) {
        std::uint16_t language = 0;
        std::shared_ptr<const CStringTable> table;
        // Each file is read and parsed whole only to decide whether it is listed. The table is
        // dropped here and read again by LoadLanguage.
        if (ReadLanguageFile(path, language, table)) {
            m_languages.push_back(language);
            m_files.push_back(path);
        }
    }
}

bool CLanguageFiles::LoadLanguage(std::uint16_t language)
{
    // The own language needs no file: a null table sends the sink back to the built-in texts.
    if (language == m_exeLanguage) {
        if (m_sink)
            m_sink(nullptr);
        m_satelliteFile.clear();
        return true;
    }
    std::wstring path;
    // A listed file takes precedence over the search beside the executable; when several files
    // carry the same identifier, the first match is used.
    const auto listed = std::find(m_languages.begin(), m_languages.end(), language);
    if (listed != m_languages.end()) {
        path = m_files[static_cast<std::size_t>(listed - m_languages.begin())];
    } else {
        // An unlisted language is looked for beside the executable: for "/opt/app/tool.bin" and
        // 0x0422 the path is "/opt/app/toolUKR.lng". A language without an abbreviation, such as a
        // bare primary 0x0022, cannot be found this way.
        const std::wstring abbreviation = AbbreviatedName(language);
        if (abbreviation.empty())
            return false;
        std::filesystem::path file = ToFileSystemPath(m_executablePath);
        file.replace_extension();
        path = FromFileSystemPath(file) + abbreviation + L".lng";
    }
    std::uint16_t fileLanguage = 0;
    std::shared_ptr<const CStringTable> table;
    // A failed read returns before the sink is called, so the table in use and m_satelliteFile
    // stay as they were.
    if (!ReadLanguageFile(path, fileLanguage, table))
        return false;
    if (m_sink)
        m_sink(std::move(table));
    m_satelliteFile = path;
    return true;
}

bool CLanguageFiles::TryLanguage(std::uint16_t language)
{
    // Set before any attempt, so even after a failure it holds the language last asked for.
    m_currentLanguage = language;
    if (language == 0)
        return false;
    if (LoadLanguage(language))
        return true;
    // Example 0x0807: it is tried as is, then 0x0007, then 0x0407, since its sublanguage is 2. For
    // 0x0022 this first fallback is skipped and only 0x0422 is tried after it.
    if (language >= kDefaultSublanguage) {
        if (LoadLanguage(language & kPrimaryMask))
            return true;
    }
    // Sublanguage 1 is already the default form, so the last fallback would only repeat the first
    // attempt.
    if ((language >> 10) == 1)
        return false;
    return LoadLanguage((language & kPrimaryMask) | kDefaultSublanguage);
}

void CLanguageFiles::Switch(std::uint16_t wanted, const std::vector<std::uint16_t>& defaults)
{
    // The lists are rebuilt first, so files added or removed since the last switch are seen.
    RebuildLists();
    if (TryLanguage(wanted))
        return;
    for (const std::uint16_t language : defaults) {
        if (TryLanguage(language))
            return;
    }
    // When the own language is 0 this fails as well, and whatever table was in use stays.
    TryLanguage(m_exeLanguage);
}

std::uint16_t CLanguageFiles::LanguageOfLocaleName(const std::string& name)
{
    // "uk_UA.UTF-8@euro" -> "uk_UA"; "uk" alone names the primary language.
    const std::string locale = name.substr(0, name.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return 0;
    // An exact match comes first. Otherwise the part before '_' names only a primary language:
    // "de_LU" is not in the table, so "de" matches de_DE and gives 0x0007. A name without '_' is
    // used whole.
    for (const LanguageName& entry : kLanguages) {
        if (locale == entry.locale)
            return entry.id;
    }
    const std::string language = locale.substr(0, locale.find('_'));
    for (const LanguageName& entry : kLanguages) {
        if (std::string(entry.locale).starts_with(language + "_"))
            return static_cast<std::uint16_t>(entry.id & kPrimaryMask);
    }
    return 0;
}

std::wstring CLanguageFiles::AbbreviatedName(std::uint16_t language)
{
    // Only exact identifiers match, so a primary identifier like 0x0022 gives an empty result.
    for (const LanguageName& entry : kLanguages) {
        if (entry.id == language)
            return entry.abbreviation;
    }
    return {};
}

std::vector<std::uint16_t> CLanguageFiles::UserDefaultLanguages()
{
    std::vector<std::uint16_t> result;
    // Each variable naming a known language adds one entry, so the same language can appear more
    // than once. Empty and unknown values are skipped.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        // LANGUAGE lists several languages separated by ':'; the first one counts.
        std::string text(value);
        text = text.substr(0, text.find(':'));
        if (const std::uint16_t language = LanguageOfLocaleName(text); language != 0)
            result.push_back(language);
    }
    return result;
}

std::string CLanguageFiles::LocaleNameOfLanguage(std::uint16_t language)
{
    for (const LanguageName& entry : kLanguages) {
        if (entry.id == language)
            return entry.locale;
    }
    // Only a bare primary identifier gets the shorter name: 0x0007 finds de_DE and returns "de",
    // while an unlisted 0x0C0B, which has sublanguage bits, returns empty.
    if ((language & ~kPrimaryMask) != 0)
        return {};
    for (const LanguageName& entry : kLanguages) {
        if ((entry.id & kPrimaryMask) == language) {
            const std::string locale = entry.locale;
            return locale.substr(0, locale.find('_'));
        }
    }
    return {};
}

std::uint16_t CLanguageFiles::LanguageChoice(std::string_view text)
{
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    // from_chars reads decimal digits only, so "0x0422" stops at 'x', while " 5" and "+5" fail
    // outright; all of them give 0. A number beyond unsigned long reports result_out_of_range.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Anything but one whole number in range (a hand-edited store) is no choice; nothing wraps.
    if (text.empty() || error != std::errc() || stop != end || value == 0 || value > 0xFFFF)
        return 0;
    return static_cast<std::uint16_t>(value);
}
