// The document's loggers, labels and connected loggers: adding, finding, linking and removing them; the current ones.
#include "app/document/CKelvaroDoc.h"

#include <algorithm>

namespace {

// The first object of the list that `match` accepts; null when none.
template <typename T, typename Match>
T* FirstOf(const std::list<std::unique_ptr<T>>& list, Match match)
{
    // A linear scan, so when several objects match, the first in list order wins.
    for (const std::unique_ptr<T>& element : list) {
        if (match(element.get()))
            return element.get();
    }
    return nullptr;
}

template <typename T>
bool Contains(const std::list<std::unique_ptr<T>>& list, const T* object)
{
    // Compares addresses only, so a pointer to an object the list does not own, or no longer owns,
    // is reported as absent.
    return std::any_of(list.begin(), list.end(),
                       [object](const std::unique_ptr<T>& element) { return element.get() == object; });
}

// Deletes the object; the list may have changed since it was found.
template <typename T>
void Erase(std::list<std::unique_ptr<T>>& list, const T* object)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [object](const std::unique_ptr<T>& element) { return element.get() == object; });
    // An object that is no longer present leaves the list unchanged.
    if (found != list.end())
        list.erase(found);
}

}

CKelvaroDoc::CKelvaroDoc(QObject* parent) : QObject(parent) {}

CKelvaroDoc::~CKelvaroDoc()
{
    // DeleteAll sends no hints, so views are not told about these deletions.
    DeleteAll();
}

void CKelvaroDoc::DeleteAll()
{
    // The current pointers are cleared before the lists, so they never point at a deleted object.
    m_currentDevice = nullptr;
    m_currentConnected = nullptr;
    // A device's destructor clears its connected logger's link back, so devices go first.
    m_devices.clear();
    m_labels.clear();
    m_connected.clear();
    m_report.reset();
}

bool CKelvaroDoc::OnNewDocument()
{
    // Unlike DeleteAll, DeleteContents removes objects one at a time and sends a hint for each.
    DeleteContents();
    m_currentDevice = nullptr;
    m_currentConnected = nullptr;
    // The new report is null when no maker is installed.
    m_report = CDocumentReport::Make();
    return true;
}

void CKelvaroDoc::DeleteContents()
{
    RemoveAllDevices();
    RemoveAllLabels();
    RemoveAllConnected();
    m_report.reset();
}

CDevice* CKelvaroDoc::AddDevice(std::unique_ptr<CDevice> device, bool notify)
{
    if (!device)
        return nullptr;
    // std::list keeps each element's address while others are added or removed, so the returned
    // pointer stays valid until that device is removed.
    CDevice* added = m_devices.emplace_back(std::move(device)).get();
    // With notify false, a bulk load can add objects without a hint for each one.
    if (notify)
        UpdateAllViews(CUpdateHint(kHintDeviceAdded, added));
    return added;
}

CDevice* CKelvaroDoc::FindDevice(std::int32_t deviceId)
{
    // When ids repeat, the device added first is returned.
    return FirstOf(m_devices, [deviceId](const CDevice* device) { return device->m_id == deviceId; });
}

void CKelvaroDoc::RemoveDevice(CDevice* device)
{
    // Also covers a hint receiver calling back while this device's own removal is still sending
    // its hints.
    if (device == nullptr || IsBeingRemoved(device) || !Contains(m_devices, device))
        return;
    // A connected logger's device stays while the logger is there.
    if (device->GetDetectedDevice() != nullptr)
        return;
    RemoveDeviceNow(device);
}

void CKelvaroDoc::RemoveAllDevices()
{
    // The current data is reset once, before any device goes, rather than once for each device.
    if (m_currentDevice != nullptr) {
        m_currentDevice = nullptr;
        UpdateAllViews(CUpdateHint(kHintCurrentDataReset, static_cast<CDevice*>(nullptr)));
    }
    // Taken afresh each time: a receiver may remove or add devices during a hint.
    while (CDevice* device = FirstOf(m_devices, [this](const CDevice* d) { return !IsBeingRemoved(d); }))
        RemoveDeviceNow(device);
}

void CKelvaroDoc::RemoveDeviceNow(CDevice* device)
{
    // While the device is marked, RemoveDevice and SetCurrentDevice refuse it, so hint receivers
    // cannot remove it twice or make it current.
    m_removing.push_back(device);
    if (m_currentDevice == device) {
        m_currentDevice = nullptr;
        UpdateAllViews(CUpdateHint(kHintCurrentDataReset, static_cast<CDevice*>(nullptr)));
    }
    // The hint goes out while the device still exists, so receivers can read it before it is
    // deleted.
    UpdateAllViews(CUpdateHint(kHintDeviceRemoved, device));
    // Label links are cleared only after the hint, so receivers still see the old link.
    for (const std::unique_ptr<CLabel>& label : m_labels) {
        if (label->m_deviceLink == device)
            label->m_deviceLink = nullptr;
    }
    // The mark is taken off before the delete, so m_removing never holds the address of a freed
    // object.
    std::erase(m_removing, device);
    Erase(m_devices, device);
}

CLabel* CKelvaroDoc::AddLabel(std::unique_ptr<CLabel> label, bool notify)
{
    if (!label)
        return nullptr;
    CLabel* added = m_labels.emplace_back(std::move(label)).get();
    if (notify)
        UpdateAllViews(CUpdateHint(kHintLabelAdded, added));
    return added;
}

CLabel* CKelvaroDoc::FindLabel(std::int32_t labelId)
{
    return FirstOf(m_labels, [labelId](const CLabel* label) { return label->m_id == labelId; });
}

CLabel* CKelvaroDoc::FindLabelByText(const std::wstring& text) const
{
    return FirstOf(m_labels, [&text](const CLabel* label) { return label->m_label == text; });
}

void CKelvaroDoc::RemoveLabel(CLabel* label)
{
    if (label == nullptr || IsBeingRemoved(label) || !Contains(m_labels, label))
        return;
    RemoveLabelNow(label);
}

void CKelvaroDoc::RemoveAllLabels()
{
    while (CLabel* label = FirstOf(m_labels, [this](const CLabel* l) { return !IsBeingRemoved(l); }))
        RemoveLabelNow(label);
}

void CKelvaroDoc::RemoveLabelNow(CLabel* label)
{
    m_removing.push_back(label);
    // The same order as for a device: mark, send the hint while the label still exists, clear the
    // devices' links, unmark, delete.
    UpdateAllViews(CUpdateHint(kHintLabelRemoved, label));
    for (const std::unique_ptr<CDevice>& device : m_devices) {
        if (device->m_labelLink == label)
            device->m_labelLink = nullptr;
    }
    std::erase(m_removing, label);
    Erase(m_labels, label);
}

CDetectedDevice* CKelvaroDoc::AddConnected(std::unique_ptr<CDetectedDevice> connected, bool notify)
{
    if (!connected)
        return nullptr;
    CDetectedDevice* added = m_connected.emplace_back(std::move(connected)).get();
    if (notify)
        UpdateAllViews(CUpdateHint(kHintConnectedAdded, added));
    return added;
}

void CKelvaroDoc::RemoveAllConnected()
{
    // Cleared before the hint, so no receiver finds it pointing to a logger about to go.
    m_currentConnected = nullptr;
    // A single cleared hint is sent for the whole set, and the loggers are then removed one by one
    // without a hint of their own.
    UpdateAllViews(CUpdateHint(kHintConnectedCleared));
    while (CDetectedDevice* connected =
               FirstOf(m_connected, [this](const CDetectedDevice* c) { return !IsBeingRemoved(c); }))
        RemoveConnectedNow(connected);
}

void CKelvaroDoc::RemoveConnectedNow(CDetectedDevice* connected)
{
    m_removing.push_back(connected);
    // A receiver of an earlier hint may have made it current again.
    if (m_currentConnected == connected)
        m_currentConnected = nullptr;
    // Only the first device linked to this logger is unlinked.
    CDevice* device = FirstOf(m_devices, [connected](const CDevice* d) { return d->GetDetectedDevice() == connected; });
    if (device != nullptr) {
        // The link is cleared before the logger is deleted, so the device never holds a pointer to
        // a freed logger.
        device->LinkDetectedDevice(nullptr);
        UpdateAllViews(CUpdateHint(kHintDeviceUnlinked, device));
    }
    std::erase(m_removing, connected);
    Erase(m_connected, connected);
}

void CKelvaroDoc::LinkDetectedDevice(CDetectedDevice* connected, CDevice* device)
{
    // A null logger is allowed and unlinks the device, but the hint sent is still the linked one.
    if (device == nullptr)
        return;
    device->LinkDetectedDevice(connected);
    UpdateAllViews(CUpdateHint(kHintDeviceLinked, device));
}

void CKelvaroDoc::UnlinkDetectedDevice(CDevice* device)
{
    if (device == nullptr)
        return;
    device->LinkDetectedDevice(nullptr);
    UpdateAllViews(CUpdateHint(kHintDeviceUnlinked, device));
}

bool CKelvaroDoc::SetCurrentDevice(CDevice* device)
{
    // Null is always accepted and clears the current device. No hint is sent here.
    if (device != nullptr && (IsBeingRemoved(device) || !Contains(m_devices, device)))
        return false;
    m_currentDevice = device;
    return true;
}

bool CKelvaroDoc::SetCurrentConnected(CDetectedDevice* connected)
{
    if (connected != nullptr && (IsBeingRemoved(connected) || !Contains(m_connected, connected)))
        return false;
    m_currentConnected = connected;
    return true;
}

void CKelvaroDoc::UpdateAllViews(const CUpdateHint& hint)
{
    // With the default connection on the same thread, every receiver runs before this call
    // returns. That is why the removal code must guard against re-entry.
    emit UpdateHint(hint);
}

void CKelvaroDoc::UpdateAllViews(std::uint32_t hint, CDevice* device)
{
    UpdateAllViews(CUpdateHint(hint, device));
}

bool CKelvaroDoc::IsBeingRemoved(const void* object) const
{
    // Objects of all three kinds share this one list, compared by address.
    return std::find(m_removing.begin(), m_removing.end(), object) != m_removing.end();
}
