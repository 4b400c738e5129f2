// What a test does when the machine lacks a locale or a translation it needs: fail where the set-up promises it,
// else skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Set by ./test.sh, whose set-up makes the locales and installs Qt's translations (qt6-translations-l10n) or stops;
// a developer's own ctest run without them skips.
inline constexpr const char* kRequireLocalesVariable = "KELVARO_REQUIRE_LOCALES";

inline bool LocalesRequired()
{
    const char* value = std::getenv(kRequireLocalesVariable);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Fails the test when the locales are required, else marks it skipped; the caller returns right after:
//     if (!locale.IsActive())
//         return ReportMissingLocale("de_DE.UTF-8");
inline void ReportMissingLocale(const char* locale)
{
    if (LocalesRequired())
        ADD_FAILURE() << "no " << locale << " locale on this machine, though " << kRequireLocalesVariable
                      << " says the set-up made it (scripts/packages.sh)";
    else
        GTEST_SKIP() << "no " << locale << " locale on this machine";
}

// The same for one of Qt's own translation files ("qtbase_uk.qm") missing from `folder`.
inline void ReportMissingQtTranslation(const char* file, const char* folder)
{
    if (LocalesRequired())
        ADD_FAILURE() << "no Qt translation " << file << " in " << folder << ", though " << kRequireLocalesVariable
                      << " says the set-up installed it (scripts/packages.sh, qt6-translations-l10n)";
    else
        GTEST_SKIP() << "no Qt translation " << file << " in " << folder;
}
