// CDevice: a data logger as the database knows it (a DEVICE row), with its logical parameters and links.
#pragma once

#include "database/CDBDeviceDescr.h"
#include "devices/CDeviceLogic.h"

#include <cstdint>
#include <list>
#include <string>

class CDetectedDevice;
class CLabel;

// Owned by the document, which loads the loggers at start-up; the synchronisation creates more. Linked both ways
// with the connected logger it currently is: either side unlinks the other when it is destroyed. The logical
// parameters are loaded on demand. Used on the user-interface thread.
class CDevice : public CDBDeviceDescr
{
public:
    // A copy of the row, no logical parameters, no links.
    explicit CDevice(const CDBDeviceDescr& row);
    // Clears the connected logger's link back to this device when it still points here.
    ~CDevice() override;

    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    // Links this device and `detected` both ways: the previous logger's link back is cleared, and so is the link
    // of a device `detected` was linked to before. Null only unlinks. Nothing when already linked to `detected`.
    void LinkDetectedDevice(CDetectedDevice* detected);
    CDetectedDevice* GetDetectedDevice() const { return m_detectedDevice; }

    // Empties the logical parameters and marks them not loaded, so that they are read again.
    void ClearLogic();
    // Overwrites the first parameter with the same ID; nothing when there is none.
    void UpdateLogic(const CDeviceLogic& logic);
    // A copy of the first loaded parameter bound to a variable at that memory address, for that element; a default
    // parameter (ID 0) when none matches.
    CDeviceLogic FindLogicByVariableAddress(std::int32_t variableAddress, std::int32_t index) const;
    // The same by the variable's name, compared exactly (letter case and blanks count).
    CDeviceLogic FindLogicByVariableName(const std::wstring& variableName, std::int32_t index) const;

    // The document's label object of the label the logger carries; not owned, null when none.
    CLabel* m_labelLink = nullptr;
    // The logical parameters, in the order loaded.
    std::list<CDeviceLogic> m_logic;
    // Set once m_logic holds the database's logical parameters.
    bool m_logicLoaded = false;

private:
    friend class CDetectedDevice;

    // The connected logger this device currently is; not owned.
    CDetectedDevice* m_detectedDevice = nullptr;
};
