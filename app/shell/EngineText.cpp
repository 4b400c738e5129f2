// Server and database names in the engine's UTF-8; an embedded database's path resolved against the program folder.
#include "app/shell/EngineText.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

std::string EngineText(const std::string& multiByte)
{
    return WideToUtf8(CharacterSetConvertTool::ToWide(multiByte));
}

std::string EngineDatabaseName(const std::string& server, const std::string& database)
{
    if (!server.empty() || database.empty())
        return EngineText(database);
    return WideToUtf8(ResolveProgramPath(CharacterSetConvertTool::ToWide(database)));
}

std::wstring Utf8ToWideText(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}
