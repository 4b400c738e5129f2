// The document's lists of loggers and labels and its view updates, as the device domain uses them.
#pragma once

#include <cstdint>
#include <memory>

class CDetectedDevice;
class CDevice;
class CLabel;

// Implemented by the application shell's document (tests use a recording fake); user-interface thread only.
// The document owns the labels and devices added to it.
class CDocumentServices
{
public:
    // View hints the device domain sends or causes.
    static constexpr std::uint32_t kHintLabelAdded = 10101;
    static constexpr std::uint32_t kHintDeviceAdded = 10103;
    static constexpr std::uint32_t kHintDeviceRemoved = 10104;
    static constexpr std::uint32_t kHintDeviceLinked = 10105;
    static constexpr std::uint32_t kHintDeviceSynchronized = 10108;
    static constexpr std::uint32_t kHintCurrentDataReset = 10111;

    virtual ~CDocumentServices() = default;

    // Null when the document has no label or device with that ID.
    virtual CLabel* FindLabel(std::int32_t labelId) = 0;
    virtual CDevice* FindDevice(std::int32_t deviceId) = 0;
    // Appends the object and returns it; with `notify`, the views get hint 10101 (label) or 10103
    // (device) with it.
    virtual CLabel* AddLabel(std::unique_ptr<CLabel> label, bool notify) = 0;
    virtual CDevice* AddDevice(std::unique_ptr<CDevice> device, bool notify) = 0;
    // Unless the device is linked to a connected logger: resets the current device (hint 10111) when it
    // is this one, sends hint 10104 with it, removes and deletes it.
    virtual void RemoveDevice(CDevice* device) = 0;
    // Links the two both ways, dropping the device's previous link, and sends hint 10105 with the device.
    virtual void LinkDetectedDevice(CDetectedDevice* detected, CDevice* device) = 0;
    // The device the views show, or null.
    virtual CDevice* GetCurrentDevice() = 0;
    // Tells every view of the document; `device` may be null.
    virtual void UpdateAllViews(std::uint32_t hint, CDevice* device) = 0;
};
