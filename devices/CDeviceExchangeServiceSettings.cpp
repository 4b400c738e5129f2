// The exchange service's operations on the settings image: read, write, channel count, certification and
// default settings.
#include "devices/CDeviceExchangeService.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService_p.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CExchangeTask.h"
#include "foundation/ResourceStrings.h"

using namespace exchange_service;

namespace {

constexpr std::uint8_t kTaskReadSettings = 10;
constexpr std::uint8_t kTaskWriteSettings = 11;
constexpr std::uint8_t kTaskWriteChannelCount = 12;
constexpr std::uint8_t kTaskRestoreDefaults = 13;
constexpr std::uint8_t kTaskWriteCertification = 17;

}

bool CDeviceExchangeService::ReadSettings(CDetectedDevice& device)
{
    return ExecuteTaskQuiet(MakeTask(device, kTaskReadSettings));
}

bool CDeviceExchangeService::WriteSettings(CDetectedDevice& device, const CDeviceProfile& profile)
{
    if (!IsAllowed(kActionLoggerConfig))
        return false;
    CDeviceProfile* own = device.GetProfile();
    if (own == nullptr)
        return false;
    CDetectedDevice copy(device);
    *copy.GetProfile() = profile;
    if (!ExecuteTask(MakeTask(copy, kTaskWriteSettings)))
        return false;

    // Periods are kept in half-seconds and shown in whole seconds.
    const std::int32_t oldPeriod = own->Body.Period;
    const std::int32_t newPeriod = profile.Body.Period;
    *own = profile;
    if (oldPeriod != newPeriod) {
        LogUserEvent(kActionArchPeriod,
                     FormatResourceString(40875, device.GetSerialNumber(), oldPeriod / 2, newPeriod / 2));
        CDeviceSynchronizeTool().SyncLoggingPeriod(device);
    }
    LogUserEvent(kActionLoggerConfig, FormatResourceString(40876, device.GetSerialNumber()));
    return true;
}

bool CDeviceExchangeService::WriteChannelCount(CDetectedDevice& device, std::uint8_t channelCount)
{
    if (!IsAllowed(kActionFactory))
        return false;
    CDeviceProfile* profile = device.GetProfile();
    if (profile == nullptr)
        return false;
    CDetectedDevice copy(device);
    CDeviceProfile& copyProfile = *copy.GetProfile();
    copyProfile.Header.ChannelCount = channelCount;
    copyProfile.Body.ChannelCount = channelCount;
    if (!ExecuteTask(MakeTask(copy, kTaskWriteChannelCount)))
        return false;
    LogUserEvent(kActionFactory, FormatResourceString(40877, device.GetSerialNumber(), profile->Header.ChannelCount,
                                                      channelCount));
    profile->Header.ChannelCount = channelCount;
    profile->Body.ChannelCount = channelCount;
    return true;
}

bool CDeviceExchangeService::WriteCertificationInfo(CDetectedDevice& device, const std::wstring& certificateNumber,
                                                    CTime validUntil)
{
    if (!IsAllowed(kActionCertification))
        return false;
    CDeviceProfile* profile = device.GetProfile();
    if (profile == nullptr)
        return false;
    CDetectedDevice copy(device);
    CDeviceProfile& copyProfile = *copy.GetProfile();
    copyProfile.SetCertificateNumber(certificateNumber);
    copyProfile.Header.CertificateValidUntil = validUntil;
    if (!ExecuteTask(MakeTask(copy, kTaskWriteCertification)))
        return false;
    LogUserEvent(kActionCertification, FormatResourceString(40878, device.GetSerialNumber(),
                                                            profile->GetCertificationText(),
                                                            copyProfile.GetCertificationText()));
    profile->SetCertificateNumber(certificateNumber);
    profile->Header.CertificateValidUntil = validUntil;
    return true;
}

bool CDeviceExchangeService::RestoreDefaults(CDetectedDevice& device)
{
    if (!IsAllowed(kActionLoggerConfig))
        return false;
    if (!ExecuteTask(MakeTask(device, kTaskRestoreDefaults)))
        return false;
    LogUserEvent(kActionLoggerConfig, FormatResourceString(40879, device.GetSerialNumber()));
    return true;
}
