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
