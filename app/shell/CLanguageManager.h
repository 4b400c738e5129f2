// The program's interface languages: the built-in English and the language files beside the program.
#pragma once

#include "app/shell/CQtTranslations.h"
#include "foundation/CLanguageFiles.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLogger;
class QAction;
class QMenu;
class QSettings;

// A member of the application object; user-interface thread only. The chosen language's table becomes the
// program's current string table, and Qt's own texts follow it (CQtTranslations); the language files are
// "Kelvaro<three characters>.lng" in the program folder.
class CLanguageManager
{
public:
    static constexpr std::uint16_t kExeLanguage = 0x0409;
    static constexpr int kFirstLanguageCommand = 28416;
    static constexpr int kLastLanguageCommand = 28671;

    CLanguageManager();
    // Makes the built-in table current again, and Qt's own texts English.
    ~CLanguageManager();

    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    // The built-in English first ("EXE File"), then the readable language files in name order.
    void EnumerateLanguages();
    // The stored choice, then the user's languages, then English; each with its fall-backs. The texts in use
    // stay as they are until a language loads whole.
    void SelectLanguage();
    bool TryLanguage(std::uint16_t language);
    // A language not in the list is looked for under its three-letter abbreviation.
    bool LoadLanguage(std::uint16_t language);

    // The language's native name; "<number> - ???" when no name is known.
    static QString GetLanguageName(std::uint16_t language);
    // Rebuilds the list and fills `menu` with one radio entry per language (command 28416 + index as the
    // action's data), the loaded one marked. Returns the entries; they belong to the menu.
    QList<QAction*> BuildLanguageMenu(QMenu& menu);

    // Where the warning about Qt's missing translations goes (once); null while there is no program log.
    void SetProgramLog(CLogger* log) { m_qtTexts.SetLog(log); }

    // The value "LanguageId" of QSettings("QUOR", "Kelvaro"); 0 when absent or not a language identifier.
    static std::uint16_t StoredChoice();
    static void StoreChoice(std::uint16_t language);

    const std::vector<std::uint16_t>& Languages() const { return m_files.Languages(); }
    const std::vector<std::wstring>& Files() const { return m_files.Files(); }
    std::uint16_t CurrentLanguage() const { return m_files.CurrentLanguage(); }
    // The language file in use; empty while the built-in table is.
    const std::wstring& LanguageFile() const { return m_files.SatelliteFile(); }

private:
    static std::unique_ptr<QSettings> OpenChoiceStore();
    void UpdateLocations();

    // Before the files: their destructor hands back the built-in table, and Qt's texts go back to English then.
    CQtTranslations m_qtTexts;
    CLanguageFiles m_files;
};
