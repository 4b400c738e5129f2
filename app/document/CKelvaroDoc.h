// app/document: the document the views show, its update hints and its report side; the shell owns it.
// The document: the loggers, labels and connected loggers the user interface shows, and its update hints.
#pragma once

#include "app/document/CDocumentReport.h"
#include "app/document/CUpdateHint.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDocumentServices.h"
#include "devices/CLabel.h"

#include <QObject>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The one document of the program, owned by the application object; nothing of it is ever saved. It owns the
// devices, the labels, the connected loggers and the report, keeps the links between devices, labels and
// connected loggers, and tells every receiver what changed through UpdateHint. A hint that announces a
// deletion goes out while the object still exists and is still in its list; a receiver may read and change
// the document during any hint. User-interface thread only.
class CKelvaroDoc : public QObject, public CDocumentServices
{
    Q_OBJECT

public:
    // Hints besides those of CDocumentServices; 10107 is never sent.
    static constexpr std::uint32_t kHintReloadBegins = 10000;
    static constexpr std::uint32_t kHintReloadComplete = 10001;
    static constexpr std::uint32_t kHintLanguageChanged = 10002;
    static constexpr std::uint32_t kHintLabelRemoved = 10102;
    static constexpr std::uint32_t kHintDeviceUnlinked = 10106;
    static constexpr std::uint32_t kHintConnectedAdded = 10109;
    static constexpr std::uint32_t kHintConnectedCleared = 10110;

    explicit CKelvaroDoc(QObject* parent = nullptr);
    // Deletes every object without a hint: the receivers may be going as well.
    ~CKelvaroDoc() override;

    CKelvaroDoc(const CKelvaroDoc&) = delete;
    CKelvaroDoc& operator=(const CKelvaroDoc&) = delete;

    // Empties the document, clears both current pointers and makes the report with the installed maker (none
    // without one). Always true.
    bool OnNewDocument();
    // Removes the devices, the labels and the connected loggers with their hints, then deletes the report.
    void DeleteContents();

    // Appends and owns the device; with `notify`, hint 10103. A null device adds nothing and gives null.
    CDevice* AddDevice(std::unique_ptr<CDevice> device, bool notify) override;
    // The first device in list order with that DEVICE ID; null when none.
    CDevice* FindDevice(std::int32_t deviceId) override;
    // Nothing for a device that is not in the list, is being removed, or is linked to a connected logger.
    // Otherwise the current device becomes null with hint 10111 when it was this one, hint 10104 goes out, and
    // the device is removed and deleted; the label that points to it no longer does.
    void RemoveDevice(CDevice* device) override;
    // Hint 10111 (null) when there is a current device, then hint 10104 and deletion for each device in list
    // order, links to connected loggers notwithstanding.
    void RemoveAllDevices();

    // Appends and owns the label; with `notify`, hint 10101. A null label adds nothing and gives null.
    CLabel* AddLabel(std::unique_ptr<CLabel> label, bool notify) override;
    CLabel* FindLabel(std::int32_t labelId) override;
    // The first label whose text equals `text` exactly, letter case included; null when none.
    CLabel* FindLabelByText(const std::wstring& text) const;
    // Nothing for a label not in the list or being removed; otherwise hint 10102, then the devices that point
    // to it no longer do, and it is removed and deleted.
    void RemoveLabel(CLabel* label);
    // RemoveLabel for each label in list order.
    void RemoveAllLabels();

    // Appends and owns a logger found by the device search; with `notify`, hint 10109. A null logger adds
    // nothing and gives null.
    CDetectedDevice* AddConnected(std::unique_ptr<CDetectedDevice> connected, bool notify);
    // The current connected logger becomes null, hint 10110 goes out; then for each connected logger in list
    // order the first device linked to it is unlinked with hint 10106, and the logger is deleted.
    void RemoveAllConnected();
    // Links the device to `connected` both ways (null unlinks), dropping the device's earlier link, and sends
    // hint 10105 with the device, also when the link was there already. Nothing for a null device.
    void LinkDetectedDevice(CDetectedDevice* connected, CDevice* device) override;
    // Unlinks the device from its connected logger when linked, and sends hint 10106 with it in every case.
    // Nothing for a null device.
    void UnlinkDetectedDevice(CDevice* device);

    // The device the views show, or null. Whoever changes it sends hint 10111 with the new one.
    CDevice* GetCurrentDevice() override { return m_currentDevice; }
    // False, with nothing changed, for a device that is not in the list or is being removed.
    bool SetCurrentDevice(CDevice* device);
    // The connected logger the logger commands act on, or null.
    CDetectedDevice* GetCurrentConnected() const { return m_currentConnected; }
    // False, with nothing changed, for a logger that is not in the list or is being removed.
    bool SetCurrentConnected(CDetectedDevice* connected);

    const std::list<std::unique_ptr<CDevice>>& GetDevices() const { return m_devices; }
    const std::list<std::unique_ptr<CLabel>>& GetLabels() const { return m_labels; }
    const std::list<std::unique_ptr<CDetectedDevice>>& GetConnected() const { return m_connected; }
    // Null while no report maker is installed.
    CDocumentReport* GetReport() const { return m_report.get(); }

    // Sends the hint to every receiver.
    void UpdateAllViews(const CUpdateHint& hint);
    void UpdateAllViews(std::uint32_t hint, CDevice* device) override;

signals:
    // The framework's update of all views: every receiver gets every hint, in the order sent.
    void UpdateHint(const CUpdateHint& hint);

private:
    // Hint 10111 first when it is the current device, then hint 10104, unlinking and deletion.
    void RemoveDeviceNow(CDevice* device);
    void RemoveLabelNow(CLabel* label);
    void RemoveConnectedNow(CDetectedDevice* connected);
    bool IsBeingRemoved(const void* object) const;
    void DeleteAll();

    std::list<std::unique_ptr<CDevice>> m_devices;
    std::list<std::unique_ptr<CLabel>> m_labels;
    CDevice* m_currentDevice = nullptr;
    std::list<std::unique_ptr<CDetectedDevice>> m_connected;
    CDetectedDevice* m_currentConnected = nullptr;
    std::unique_ptr<CDocumentReport> m_report;
    // Objects whose deletion hints are being delivered: they stay in their lists until the hints are over, and
    // a removal reached again meanwhile leaves them alone.
    std::vector<const void*> m_removing;
};
