// Base of settings classes kept in an INI file.
#pragma once

#include "foundation/CoIniFile.h"

#include <string>

// Binds an INI file at construction; the subclass reads and writes its keys through m_ini.
// Owned by one thread at a time.
class CIniSettingsBase
{
public:
    // Binds `fileName`: taken as it is when `fullPath` is set, else inside the program folder.
    CIniSettingsBase(const std::wstring& fileName, bool fullPath);
    virtual ~CIniSettingsBase() = default;

    CIniSettingsBase(const CIniSettingsBase&) = delete;
    CIniSettingsBase& operator=(const CIniSettingsBase&) = delete;

    // Binds the file and creates it when missing. False when the name cannot be held in code page
    // 1251 (nothing is bound then, so every read gives its default) or the file cannot be created.
    bool Load(const std::wstring& fileName, bool fullPath);

    // The folder of the program file, ending in '/'.
    static std::wstring GetProgramFolder();

protected:
    CoIniFile m_ini;
};
