// The program file and the program folder, below which "Log/", "DevMaps", "settings.ini" and the rest live.
#pragma once

#include <string>

// Full path of the running program file; empty when the system cannot tell.
std::wstring GetModulePath();

// The folder of the program file, ending in '/', or the folder set by SetProgramFolder.
std::wstring GetProgramFolder();

// Makes GetProgramFolder return `folder` (tests use a temporary folder); an empty text restores the default.
void SetProgramFolder(const std::wstring& folder);

// A path that does not start with '/' is taken relative to the program folder.
std::wstring ResolveProgramPath(const std::wstring& path);
