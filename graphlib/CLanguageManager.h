// Finds the graph library's language files and switches its string table between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGraphModuleState;
class CStringTable;

// Language files lie in the program folder, named "QuorGraphU<three letters>.lng"; the first line holds the
// language identifier ("0x0422"), the rest is a string table. The program's own language needs no file.
class CLanguageManager
{
public:
    static constexpr const wchar_t* kExeFile = L"EXE File";

    // `exeLanguage` is the language of the program's own texts; `programFolder` ends in '/'.
    CLanguageManager(CGraphModuleState& state, std::uint16_t exeLanguage, std::wstring programFolder,
                     std::wstring executablePath);
    // Gives the library its own texts back.
    ~CLanguageManager();

    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    // Where the language files and the program file are.
    void SetLocations(std::wstring programFolder, std::wstring executablePath);

    // Rebuilds the lists from the disk, then tries `wanted`, then each of `defaults` in order, stopping at the
    // first that loads; when none does, the program's own language.
    void Switch(std::uint16_t wanted, const std::vector<std::uint16_t>& defaults);

    // Rebuilds the lists of known languages and their files.
    void RebuildLists();
    // One attempt with the fall-backs to the primary language and its default sublanguage.
    bool TryLanguage(std::uint16_t language);
    bool LoadLanguage(std::uint16_t language);

    const std::vector<std::uint16_t>& Languages() const { return m_languages; }
    const std::vector<std::wstring>& Files() const { return m_files; }
    std::uint16_t ExeLanguage() const { return m_exeLanguage; }
    std::uint16_t CurrentLanguage() const { return m_currentLanguage; }
    // The file of the loaded language, empty when the library uses its own texts.
    const std::wstring& SatelliteFile() const { return m_satelliteFile; }

    // Reads a language file: its identifier and its table; false when it has no valid language line or a
    // broken table.
    static bool ReadLanguageFile(const std::wstring& path, std::uint16_t& language,
                                 std::shared_ptr<const CStringTable>& table);
    // The language identifier of a locale name ("uk_UA.UTF-8" gives 0x0422, "uk" 0x0022); 0 when unknown.
    static std::uint16_t LanguageOfLocaleName(const std::string& name);
    // The three-letter abbreviated name of a language ("UKR" for 0x0422); empty when none is known.
    static std::wstring AbbreviatedName(std::uint16_t language);
    // The user's default languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order.
    static std::vector<std::uint16_t> UserDefaultLanguages();

private:
    CGraphModuleState& m_state;
    std::vector<std::uint16_t> m_languages;
    std::vector<std::wstring> m_files;
    std::uint16_t m_exeLanguage = 0;
    std::uint16_t m_currentLanguage = 0;
    std::wstring m_programFolder;
    std::wstring m_executablePath;
    std::wstring m_satelliteFile;
};
