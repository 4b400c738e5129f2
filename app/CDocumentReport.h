// The report as the document holds it, and the maker that the program installs.
#pragma once

#include <functional>
#include <memory>

class CDeviceLogic;

// Implemented by the report folder, which sits above the application shell; the executable installs the maker
// at start-up. The document owns the one report it makes in OnNewDocument. User-interface thread only.
class CDocumentReport
{
public:
    using Maker = std::function<std::unique_ptr<CDocumentReport>()>;
    // The sections the report toolbar switches on and off.
    enum class Section { Table, EventLog, Graph };

    virtual ~CDocumentReport() = default;

    virtual bool IsIncluded(Section section) const = 0;
    // Switches the section; the report is laid out again when the shown view asks for a rebuild.
    virtual void SetIncluded(Section section, bool included) = 0;
    // The report's channel rows: all removed, then added one by one in the order wanted.
    virtual void RemoveAllChannels() = 0;
    virtual void AddChannel(const CDeviceLogic& parameter) = 0;

    // The maker of the document's report; an empty function removes it.
    static void InstallMaker(Maker maker);
    // A new report from the installed maker; null when none is installed.
    static std::unique_ptr<CDocumentReport> Make();
};
