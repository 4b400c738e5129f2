// A data logger that answered on a serial port: where it is, what it is, its clock estimate and its settings.
#pragma once

#include "database/CDBDeviceEventRecord.h"
#include "foundation/CTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDevice;
class CDeviceProfile;
class CKX5Info;

// The internal name that loggers of the KX5 model report.
inline constexpr wchar_t kKX5ModelName[] = L"KX5-03";

// Mostly data, filled by the device search and the exchange tasks. Owns its KX5 record or settings image (never
// both: IsKX5 decides) and its event records;
// never owns m_device, the database twin, whose link back to this object is kept by CDevice; the destructor
// clears that link when it points here. Copies are deep.
// Used by one thread at a time.
class CDetectedDevice
{
public:
    // The computer's clock in seconds since 1970 (UTC).
    using Clock = std::function<CTime()>;

    // Every text empty, every number 0, every pointer null; the system clock.
    CDetectedDevice();
    CDetectedDevice(const CDetectedDevice& other);
    CDetectedDevice& operator=(const CDetectedDevice& other);
    virtual ~CDetectedDevice();

    // Makes this object a copy of `source`: identity, clock pair, clock source, the source's KX5 record and
    // settings image (or none) in place of this object's own, the same m_device and the source's event records
    // and their period in place of these.
    // Copying onto itself changes nothing.
    void CopyFrom(const CDetectedDevice& source);

    const std::wstring& GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::wstring& name) { m_internalName = name; }
    const std::wstring& GetFirmwareVersion() const { return m_firmwareVersion; }
    void SetFirmwareVersion(const std::wstring& version) { m_firmwareVersion = version; }
    const std::wstring& GetPortName() const { return m_portName; }
    void SetPortName(const std::wstring& portName) { m_portName = portName; }
    const std::wstring& GetLabel() const { return m_label; }
    void SetLabel(const std::wstring& label) { m_label = label; }
    const std::wstring& GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(const std::wstring& serialNumber) { m_serialNumber = serialNumber; }

    // Stores the logger clock just read or set, and the computer's clock now as the moment of reading.
    void SetDeviceTime(CTime deviceTime);
    // The logger clock estimated for now: the stored clock advanced by the time since it was read; 0 when
    // the clock was never read.
    CTime GetDeviceTime() const;
    // The clock of SetDeviceTime and GetDeviceTime (tests); null restores the system clock.
    void SetClock(Clock clock);

    // Protocol version 0 with the internal name exactly "KX5-03".
    bool IsKX5() const;
    // The KX5 record, created cleared on the first call for a KX5 logger; null for every other model.
    CKX5Info* GetKX5Info();
    // The settings image, created empty on the first call for any model but KX5; null for a KX5 logger.
    CDeviceProfile* GetProfile();

    std::int32_t m_busAddress = 0;
    std::uint8_t m_protocolVersion = 0;
    // Non-zero when a device map was found at identification.
    std::int32_t m_hasMemoryCard = 0;
    // The logger clock as last read (0: never) and the computer's clock at that moment.
    CTime m_deviceTime = 0;
    CTime m_readingTime = 0;
    // The database twin once synchronised; not owned.
    CDevice* m_device = nullptr;
    // Event-log records collected for DEVICEHISTORY.
    std::vector<CDBDeviceEventRecord> m_eventRecords;
    // The period m_eventRecords were downloaded and stored for; both 0 when no download filled them.
    CTime m_eventRecordsFrom = 0;
    CTime m_eventRecordsTo = 0;

private:
    std::wstring m_internalName;
    std::wstring m_firmwareVersion;
    std::wstring m_portName;
    std::wstring m_label;
    std::wstring m_serialNumber;
    std::unique_ptr<CKX5Info> m_kx5Info;
    std::unique_ptr<CDeviceProfile> m_profile;
    Clock m_clock;
};
