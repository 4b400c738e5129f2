// The report as the document holds it, and the maker that the program installs.
#pragma once

#include <functional>
#include <memory>

class CDBArchRecord;
class CDeviceLogic;

// Implemented by the report folder, which sits above the application shell; the executable installs the maker
// at start-up. The document owns the one report it makes in OnNewDocument; the report toolbar and the period load
// reach the report through this interface. User-interface thread only.
class CDocumentReport
{
public:
    using Maker = std::function<std::unique_ptr<CDocumentReport>()>;

    // The report's switchable sections.
    enum class Section { kTable, kEventLog, kGraph };

    virtual ~CDocumentReport() = default;

    // The maker of the document's report; an empty function removes it.
    static void InstallMaker(Maker maker);
    // A new report from the installed maker; null when none is installed.
    static std::unique_ptr<CDocumentReport> Make();

    // A section switch; the report's layout follows at its next rebuild.
    virtual bool IsSectionOn(Section section) const = 0;
    virtual void SetSectionOn(Section section, bool on) = 0;

    // The channel choice: channels are appended in the order added.
    virtual void RemoveAllChannels() = 0;
    virtual void AddChannel(const CDeviceLogic& logic) = 0;

    // A value read by a period load: into the rows, and onto the graph when the graph is on and the state is 0.
    // (The events of a load reach the report through the switch pane's AddEvent and the report view.)
    virtual void AddArchRecord(const CDBArchRecord& record) = 0;
};
