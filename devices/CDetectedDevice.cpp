// Copying a found logger, its clock estimated from the last reading, and its KX5 record or settings image on demand.
#include "devices/CDetectedDevice.h"

#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"

#include <ctime>

namespace {

CTime SystemClock()
{
    return static_cast<CTime>(std::time(nullptr));
}

}

CDetectedDevice::CDetectedDevice()
    : m_clock(SystemClock)
{
}

CDetectedDevice::CDetectedDevice(const CDetectedDevice& other)
    : CDetectedDevice()
{
    CopyFrom(other);
}

CDetectedDevice& CDetectedDevice::operator=(const CDetectedDevice& other)
{
    CopyFrom(other);
    return *this;
}

CDetectedDevice::~CDetectedDevice()
{
    // The database twin must not keep pointing at a logger that is gone; a copy it does not point at leaves it.
    if (m_device != nullptr && m_device->m_detectedDevice == this)
        m_device->m_detectedDevice = nullptr;
}

void CDetectedDevice::CopyFrom(const CDetectedDevice& source)
{
    if (&source == this)
        return;
    m_busAddress = source.m_busAddress;
    m_internalName = source.m_internalName;
    m_firmwareVersion = source.m_firmwareVersion;
    m_protocolVersion = source.m_protocolVersion;
    m_hasMemoryCard = source.m_hasMemoryCard;
    m_portName = source.m_portName;
    m_label = source.m_label;
    m_serialNumber = source.m_serialNumber;
    m_deviceTime = source.m_deviceTime;
    m_readingTime = source.m_readingTime;
    m_clock = source.m_clock;

    // A record or image this object held before is replaced, not kept beside the source's.
    if (source.m_kx5Info) {
        auto info = std::make_unique<CKX5Info>();
        info->Clear();
        info->CopyFrom(*source.m_kx5Info);
        m_kx5Info = std::move(info);
    } else {
        m_kx5Info.reset();
    }
    if (source.m_profile)
        m_profile = std::make_unique<CDeviceProfile>(*source.m_profile);
    else
        m_profile.reset();

    // The copy points at the same database twin, which still points at the source.
    m_device = source.m_device;
    m_eventRecords = source.m_eventRecords;
    m_eventRecordsFrom = source.m_eventRecordsFrom;
    m_eventRecordsTo = source.m_eventRecordsTo;
}

void CDetectedDevice::SetDeviceTime(CTime deviceTime)
{
    m_deviceTime = deviceTime;
    m_readingTime = m_clock();
}

CTime CDetectedDevice::GetDeviceTime() const
{
    if (m_deviceTime == 0)
        return 0;
    return m_deviceTime + (m_clock() - m_readingTime);
}

void CDetectedDevice::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(SystemClock);
}

bool CDetectedDevice::IsKX5() const
{
    return m_protocolVersion == 0 && m_internalName == kKX5ModelName;
}

CKX5Info* CDetectedDevice::GetKX5Info()
{
    if (!m_kx5Info && IsKX5()) {
        m_kx5Info = std::make_unique<CKX5Info>();
        m_kx5Info->Clear();
    }
    return m_kx5Info.get();
}

CDeviceProfile* CDetectedDevice::GetProfile()
{
    if (!m_profile && !IsKX5())
        m_profile = std::make_unique<CDeviceProfile>();
    return m_profile.get();
}
