// The report as the document holds it, and the maker that the program installs.
#pragma once

#include <functional>
#include <memory>

// Implemented by the report folder, which sits above the application shell; the executable installs the maker
// at start-up. The document owns the one report it makes in OnNewDocument. User-interface thread only.
class CDocumentReport
{
public:
    using Maker = std::function<std::unique_ptr<CDocumentReport>()>;

    virtual ~CDocumentReport() = default;

    // The maker of the document's report; an empty function removes it.
    static void InstallMaker(Maker maker);
    // A new report from the installed maker; null when none is installed.
    static std::unique_ptr<CDocumentReport> Make();
};
