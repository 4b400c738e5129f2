// One update hint of the document: its number and the object it is about.
#pragma once

#include <cstdint>

class CDetectedDevice;
class CDevice;
class CLabel;

// A value passed to every receiver of the document's update signal. At most one object is set, by the hint's
// number: a label (10101, 10102), a device (10103 to 10106, 10108, 10111), a connected logger (10109) or none.
// The object is valid while the hint is delivered; a receiver that keeps it must drop it at the hint that
// announces its deletion.
class CUpdateHint
{
public:
    explicit CUpdateHint(std::uint32_t number) : m_number(number) {}
    CUpdateHint(std::uint32_t number, CLabel* label) : m_number(number), m_label(label) {}
    CUpdateHint(std::uint32_t number, CDevice* device) : m_number(number), m_device(device) {}
    CUpdateHint(std::uint32_t number, CDetectedDevice* connected) : m_number(number), m_connected(connected) {}

    std::uint32_t Number() const { return m_number; }
    // Null when the hint carries no object of that kind.
    CLabel* Label() const { return m_label; }
    CDevice* Device() const { return m_device; }
    CDetectedDevice* Connected() const { return m_connected; }

private:
    std::uint32_t m_number;
    CLabel* m_label = nullptr;
    CDevice* m_device = nullptr;
    CDetectedDevice* m_connected = nullptr;
};
