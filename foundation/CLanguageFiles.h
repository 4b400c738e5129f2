// Finds the language files of one deliverable, reads them and makes the chosen one's table current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CStringTable;

// Language files lie in the program folder, named "<prefix><three characters>.lng"; the first line holds the
// language identifier ("0x0422"), the rest is a string table. The deliverable's own language needs no file.
// The chosen table goes to the sink given at construction (null: the deliverable's own texts). Used on one
// thread at a time.
class CLanguageFiles
{
public:
    static constexpr const wchar_t* kExeFile = L"EXE File";
    using TableSink = std::function<void(std::shared_ptr<const CStringTable>)>;

    // `exeLanguage` is the language of the deliverable's own texts; `programFolder` ends in '/'; a language
    // without a listed file is looked for beside `executablePath` (its extension replaced by the language's
    // abbreviation and ".lng").
    CLanguageFiles(std::wstring prefix, TableSink sink, std::uint16_t exeLanguage, std::wstring programFolder,
                   std::wstring executablePath);
    // Gives the sink the deliverable's own texts back.
    ~CLanguageFiles();

    CLanguageFiles(const CLanguageFiles&) = delete;
    CLanguageFiles& operator=(const CLanguageFiles&) = delete;

    void SetLocations(std::wstring programFolder, std::wstring executablePath);

    // Rebuilds the lists from the disk, then tries `wanted`, then each of `defaults` in order, stopping at the
    // first that loads; when none does, the deliverable's own language.
    void Switch(std::uint16_t wanted, const std::vector<std::uint16_t>& defaults);

    // Rebuilds the lists of known languages and their files: the own language first, then the readable files
    // in name order. A file that cannot be read or parsed whole is not listed.
    void RebuildLists();
    // One attempt with the fall-backs to the primary language and its default sublanguage.
    bool TryLanguage(std::uint16_t language);
    // Loads one language; a failure (no file, a file gone or broken since it was listed) leaves the table in
    // use unchanged.
    bool LoadLanguage(std::uint16_t language);

    const std::vector<std::uint16_t>& Languages() const { return m_languages; }
    const std::vector<std::wstring>& Files() const { return m_files; }
    std::uint16_t ExeLanguage() const { return m_exeLanguage; }
    // The language asked for last (also while its fall-backs are tried).
    std::uint16_t CurrentLanguage() const { return m_currentLanguage; }
    // The file of the loaded language, empty when the deliverable uses its own texts.
    const std::wstring& SatelliteFile() const { return m_satelliteFile; }

    // Reads a language file: its identifier and its table; false when it has no valid language line or a
    // line of its table does not parse.
    static bool ReadLanguageFile(const std::wstring& path, std::uint16_t& language,
                                 std::shared_ptr<const CStringTable>& table);
    // The language identifier of a locale name ("uk_UA.UTF-8" gives 0x0422, "uk" 0x0022); 0 when unknown.
    static std::uint16_t LanguageOfLocaleName(const std::string& name);
    // The locale name of a language ("uk_UA" for 0x0422, "uk" for 0x0022); empty when none is known.
    static std::string LocaleNameOfLanguage(std::uint16_t language);
    // The three-letter abbreviated name of a language ("UKR" for 0x0422); empty when none is known.
    static std::wstring AbbreviatedName(std::uint16_t language);
    // The user's default languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order.
    static std::vector<std::uint16_t> UserDefaultLanguages();
    // A stored choice ("LanguageId") as text: a whole decimal number from 1 to 0xFFFF, else 0 (no choice).
    static std::uint16_t LanguageChoice(std::string_view text);

private:
    std::wstring m_prefix;
    TableSink m_sink;
    std::vector<std::uint16_t> m_languages;
    std::vector<std::wstring> m_files;
    std::uint16_t m_exeLanguage = 0;
    std::uint16_t m_currentLanguage = 0;
    std::wstring m_programFolder;
    std::wstring m_executablePath;
    std::wstring m_satelliteFile;
};
