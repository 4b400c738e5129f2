// The document's lists of loggers and labels, recording the view hints it sends.
#pragma once

#include "devices/CDocumentServices.h"

#include <cstdint>
#include <memory>
#include <vector>

// Owns the labels and devices added to it, like the application's document; keeps every hint it sends, in
// order, with the object it carried. User-interface thread only (the test's thread).
class CFakeDocument : public CDocumentServices
{
public:
    struct Hint {
        std::uint32_t hint;
        // The device the hint carried; null for a label hint or a hint without object.
        CDevice* device;
        // The label of hint 10101; null otherwise.
        CLabel* label;
    };

    CFakeDocument();
    ~CFakeDocument() override;
    CFakeDocument(const CFakeDocument&) = delete;
    CFakeDocument& operator=(const CFakeDocument&) = delete;

    CLabel* FindLabel(std::int32_t labelId) override;
    CDevice* FindDevice(std::int32_t deviceId) override;
    CLabel* AddLabel(std::unique_ptr<CLabel> label, bool notify) override;
    CDevice* AddDevice(std::unique_ptr<CDevice> device, bool notify) override;
    void RemoveDevice(CDevice* device) override;
    void LinkDetectedDevice(CDetectedDevice* detected, CDevice* device) override;
    CDevice* GetCurrentDevice() override { return m_currentDevice; }
    void UpdateAllViews(std::uint32_t hint, CDevice* device) override;

    // Not checked against the list: a test may point it at any device, or null.
    void SetCurrentDevice(CDevice* device) { m_currentDevice = device; }

    const std::vector<Hint>& Hints() const { return m_hints; }
    // The hint numbers alone, in order.
    std::vector<std::uint32_t> HintNumbers() const;
    void ClearHints() { m_hints.clear(); }

    const std::vector<std::unique_ptr<CLabel>>& Labels() const { return m_labels; }
    const std::vector<std::unique_ptr<CDevice>>& Devices() const { return m_devices; }

private:
    // Devices first: a device's destructor may still read its label link.
    std::vector<std::unique_ptr<CLabel>> m_labels;
    std::vector<std::unique_ptr<CDevice>> m_devices;
    CDevice* m_currentDevice = nullptr;
    std::vector<Hint> m_hints;
};
