// The user-interface tests in another of the program's languages.
#pragma once

#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>
#include <filesystem>
#include <memory>

// The program's texts from a shipped language file ("KelvaroUKR.lng") while it lives, then the built-in ones again.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const char* file)
    {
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
