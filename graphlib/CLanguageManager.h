// Finds the graph library's language files and switches its string table between them.
#pragma once

#include "foundation/CLanguageFiles.h"

#include <cstdint>
#include <string>

class CGraphModuleState;

// The program has a language manager of its own; this one stays in the library's namespace.
namespace QuorGraph {

// Language files lie in the program folder, named "QuorGraphU<three letters>.lng"; the first line holds the
// language identifier ("0x0422"), the rest is a string table. The program's own language needs no file.
class CLanguageManager : public CLanguageFiles
{
public:
    static constexpr const wchar_t* kFilePrefix = L"QuorGraphU";

    // `exeLanguage` is the language of the program's own texts; `programFolder` ends in '/'. The chosen table
    // becomes the satellite of `state`.
    CLanguageManager(CGraphModuleState& state, std::uint16_t exeLanguage, std::wstring programFolder,
                     std::wstring executablePath);
};

}

using QuorGraph::CLanguageManager;
