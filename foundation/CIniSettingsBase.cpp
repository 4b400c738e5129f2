// Binding a settings object to its INI file beside the program or at a full path, the path in code page 1251.
#include "foundation/CIniSettingsBase.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"

CIniSettingsBase::CIniSettingsBase(const std::wstring& fileName, bool fullPath)
{
    Load(fileName, fullPath);
}

bool CIniSettingsBase::Load(const std::wstring& fileName, bool fullPath)
{
    const std::wstring path = fullPath ? fileName : GetProgramFolder() + fileName;
    std::string multiByte;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(path, multiByte)) {
        // A '?' in place of a character would bind a different file.
        m_ini.SetFile(std::string());
        return false;
    }
    return m_ini.SetFile(multiByte);
}

std::wstring CIniSettingsBase::GetProgramFolder()
{
    return ::GetProgramFolder();
}
