// The user-interface tests in another of the program's languages.
#pragma once

#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>
#include <filesystem>
#include <memory>

// The program's texts from a shipped language file ("KelvaroUKR.lng") while it lives, then the built-in ones again.
// A null file stands for the built-in English texts.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const char* file)
    {
        if (file == nullptr) {
            m_loaded = true;
            return;
        }
        std::uint16_t language = 0;
        std::shared_ptr<const CStringTable> table;
        m_loaded = CLanguageFiles::ReadLanguageFile(std::filesystem::path(KELVARO_LANGUAGE_DIR).append(file).wstring(),
                                                    language, table);
        SetCurrentStringTable(table);
    }
    ~ScopedLanguage() { SetCurrentStringTable(nullptr); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

// The shipped languages besides English, for tests that run once in each.
inline constexpr const char* kShippedLanguageFiles[] = {"KelvaroUKR.lng", "KelvaroRUS.lng"};
// Every language the program speaks, English (the built-in texts) first, for ScopedLanguage.
inline constexpr const char* kEveryLanguageFile[] = {nullptr, "KelvaroUKR.lng", "KelvaroRUS.lng"};

// The name a test gives the language of `file`: the file's, or "English".
inline const char* LanguageName(const char* file)
{
    return file != nullptr ? file : "English";
}
