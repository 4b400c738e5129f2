// CDevice: a logger of the database with its logical parameters and links.
#include "devices/CDevice.h"

#include "devices/CDetectedDevice.h"

#include <algorithm>

CDevice::CDevice(const CDBDeviceDescr& row) : CDBDeviceDescr(row) {}

CDevice::~CDevice()
{
    m_labelLink = nullptr;
    // Cleared only while the connected logger still points here; if it has since been linked to
    // another device, that link is left alone.
    if (m_detectedDevice != nullptr && m_detectedDevice->m_device == this)
        m_detectedDevice->m_device = nullptr;
}

void CDevice::LinkDetectedDevice(CDetectedDevice* detected)
{
    if (m_detectedDevice == detected)
        return;
    // The old connected logger loses its back link only if it still names this device, so
    // unlinking never breaks another device's pair.
    if (m_detectedDevice != nullptr && m_detectedDevice->m_device == this)
        m_detectedDevice->m_device = nullptr;
    m_detectedDevice = detected;
    if (detected == nullptr)
        return;
    // The logger's former twin must not keep pointing at a logger that no longer points back.
    CDevice* former = detected->m_device;
    if (former != nullptr && former != this && former->m_detectedDevice == detected)
        former->m_detectedDevice = nullptr;
    detected->m_device = this;
}

void CDevice::ClearLogic()
{
    m_logic.clear();
    m_logicLoaded = false;
}

void CDevice::UpdateLogic(const CDeviceLogic& logic)
{
    // A linear search by ID; with duplicate IDs only the first match is replaced, and an unknown
    // ID changes nothing.
    const auto found = std::find_if(m_logic.begin(), m_logic.end(),
        [&](const CDeviceLogic& element) { return element.m_id == logic.m_id; });
    if (found != m_logic.end())
        *found = logic;
}

CDeviceLogic CDevice::FindLogicByVariableAddress(std::int32_t variableAddress, std::int32_t index) const
{
    const auto found = std::find_if(m_logic.begin(), m_logic.end(), [&](const CDeviceLogic& element) {
        // Both the variable's address and the element index must match, so the same variable under
        // another index is not found.
        return element.m_variable.m_varAddr == variableAddress && element.m_devVarIndex == index;
    });
    // Returns a copy, so changing the result leaves m_logic untouched; UpdateLogic writes a
    // changed parameter back by its ID.
    return found != m_logic.end() ? *found : CDeviceLogic{};
}

CDeviceLogic CDevice::FindLogicByVariableName(const std::wstring& variableName, std::int32_t index) const
{
    const auto found = std::find_if(m_logic.begin(), m_logic.end(), [&](const CDeviceLogic& element) {
        return element.m_variable.m_varName == variableName && element.m_devVarIndex == index;
    });
    return found != m_logic.end() ? *found : CDeviceLogic{};
}
