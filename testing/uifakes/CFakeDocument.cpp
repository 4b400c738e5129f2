/*
 * Owns added labels and devices in vectors, finds them by a linear search on m_id, and records
 * each notification as a Hint. Label notifications are recorded directly; device ones go through
 * UpdateAllViews. RemoveDevice clears the current device and label links to a device before
 * freeing it.
 */
#include "testing/uifakes/CFakeDocument.h"

#include "devices/CDevice.h"
#include "devices/CLabel.h"

#include <algorithm>

CFakeDocument::CFakeDocument() = default;

CFakeDocument::~CFakeDocument()
{
    // Devices are freed explicitly while the labels still exist, whatever the member order.
    m_devices.clear();
    m_labels.clear();
}

CLabel* CFakeDocument::FindLabel(std::int32_t labelId)
{
    const auto found = std::find_if(m_labels.begin(), m_labels.end(),
        [labelId](const std::unique_ptr<CLabel>& label) { return label->m_id == labelId; });
    return found != m_labels.end() ? found->get() : nullptr;
}

CDevice* CFakeDocument::FindDevice(std::int32_t deviceId)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [deviceId](const std::unique_ptr<CDevice>& device) { return device->m_id == deviceId; });
    return found != m_devices.end() ? found->get() : nullptr;
}

CLabel* CFakeDocument::AddLabel(std::unique_ptr<CLabel> label, bool notify)
{
    CLabel* added = m_labels.emplace_back(std::move(label)).get();
    // The label hint is recorded here, since UpdateAllViews carries only a device.
    if (notify)
        m_hints.push_back({kHintLabelAdded, nullptr, added});
    return added;
}

CDevice* CFakeDocument::AddDevice(std::unique_ptr<CDevice> device, bool notify)
{
    CDevice* added = m_devices.emplace_back(std::move(device)).get();
    if (notify)
        UpdateAllViews(kHintDeviceAdded, added);
    return added;
}

void CFakeDocument::RemoveDevice(CDevice* device)
{
    // A device linked to a detected device is kept, and so is a device not owned here; neither
    // case records a hint.
    if (device == nullptr || device->GetDetectedDevice() != nullptr)
        return;
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [device](const std::unique_ptr<CDevice>& owned) { return owned.get() == device; });
    if (found == m_devices.end())
        return;
    // The reset is recorded before the removal, so a removed current device gives 10111 then
    // 10104.
    if (m_currentDevice == device) {
        m_currentDevice = nullptr;
        UpdateAllViews(kHintCurrentDataReset, nullptr);
    }
    UpdateAllViews(kHintDeviceRemoved, device);
    // Labels linked to the device are unlinked so that none points at it after the erase.
    for (const std::unique_ptr<CLabel>& label : m_labels) {
        if (label->m_deviceLink == device)
            label->m_deviceLink = nullptr;
    }
    m_devices.erase(found);
}

void CFakeDocument::LinkDetectedDevice(CDetectedDevice* detected, CDevice* device)
{
    if (device == nullptr)
        return;
    // A null device links nothing and records no hint; `detected` is passed on as given.
    device->LinkDetectedDevice(detected);
    UpdateAllViews(kHintDeviceLinked, device);
}

void CFakeDocument::UpdateAllViews(std::uint32_t hint, CDevice* device)
{
    m_hints.push_back({hint, device, nullptr});
}

std::vector<std::uint32_t> CFakeDocument::HintNumbers() const
{
    std::vector<std::uint32_t> numbers;
    for (const Hint& hint : m_hints)
        numbers.push_back(hint.hint);
    return numbers;
}
