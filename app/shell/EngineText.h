// Server and database names between "settings.ini" (code page 1251) and the database engine (UTF-8 paths).
#pragma once

#include <string>

// The code page 1251 text as the engine takes names and paths.
std::string EngineText(const std::string& multiByte);
// The database name as the engine takes it: for the embedded engine (empty server) a relative path lies in the
// program folder.
std::string EngineDatabaseName(const std::string& server, const std::string& database);
// An engine message (UTF-8) as wide text.
std::wstring Utf8ToWideText(const std::string& utf8);
