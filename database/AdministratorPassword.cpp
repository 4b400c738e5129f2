// The administrator's password, from "settings.ini" or the default.
#include "database/AdministratorPassword.h"

#include "foundation/CIniFile.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"

std::string GetAdministratorPassword()
{
    const std::string path = CharacterSetConvertTool::ToMultiByte(GetProgramFolder() + L"settings.ini");
    const IniRecords records = CIniFile().GetRecord("sysdba_password", "MainDB", path);
    // Only the first record counts, and only when its comment mark is a blank, so a commented-out
    // key falls back to the default.
    if (!records.empty() && records.front().commentMark == ' ')
        return records.front().value;
    return "pondlarix";
}
