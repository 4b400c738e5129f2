// The graph library's language files, each loaded table handed to the module state.
#include "graphlib/CLanguageManager.h"

#include "graphlib/CGraphModuleState.h"

namespace QuorGraph {

CLanguageManager::CLanguageManager(CGraphModuleState& state, std::uint16_t exeLanguage, std::wstring programFolder,
                                   std::wstring executablePath)
    : CLanguageFiles(kFilePrefix,
                     [&state](std::shared_ptr<const CStringTable> table) { state.SetSatellite(std::move(table)); },
                     exeLanguage, std::move(programFolder), std::move(executablePath))
{
}

}
