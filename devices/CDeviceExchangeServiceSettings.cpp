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

// Runs the task on a copy of the device whose profile `change` has altered. Once it has succeeded, the user
// event `eventText(own profile, changed copy)` is logged under the action and the change goes onto the
// device's own profile. False, with nothing changed, when the user may not, the device has no profile or the
// task failed.
template <typename Change, typename EventText>
bool WriteProfileChange(CDeviceExchangeService& service, CDetectedDevice& device, const wchar_t* action,
                        std::uint8_t taskType, const Change& change, const EventText& eventText)
{
    if (!IsAllowed(action))
        return false;
    CDeviceProfile* profile = device.GetProfile();
    if (profile == nullptr)
        return false;
    CDetectedDevice copy(device);
    change(*copy.GetProfile());
    if (!service.ExecuteTask(MakeTask(copy, taskType)))
        return false;
    LogUserEvent(action, eventText(*profile, *copy.GetProfile()));
    change(*profile);
    return true;
}

}  // namespace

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
    // The image the logger held before: the same bytes written again change nothing worth a user event.
    const bool changed = !own->PacksToSameImage(profile);
    *own = profile;
    if (oldPeriod != newPeriod) {
        LogUserEvent(kActionArchPeriod,
                     FormatResourceString(40875, device.GetSerialNumber(), oldPeriod / 2, newPeriod / 2));
        CDeviceSynchronizeTool().SyncLoggingPeriod(device);
    }
    if (changed)
        LogUserEvent(kActionLoggerConfig, FormatResourceString(40876, device.GetSerialNumber()));
    return true;
}

bool CDeviceExchangeService::WriteChannelCount(CDetectedDevice& device, std::uint8_t channelCount)
{
    return WriteProfileChange(
        *this, device, kActionFactory, kTaskWriteChannelCount,
        [channelCount](CDeviceProfile& profile) {
            profile.Header.ChannelCount = channelCount;
            profile.Body.ChannelCount = channelCount;
        },
        [&](const CDeviceProfile& own, const CDeviceProfile&) {
            return FormatResourceString(40877, device.GetSerialNumber(), own.Header.ChannelCount, channelCount);
        });
}

bool CDeviceExchangeService::WriteCertificationInfo(CDetectedDevice& device, const std::wstring& certificateNumber,
                                                    CTime validUntil)
{
    return WriteProfileChange(
        *this, device, kActionCertification, kTaskWriteCertification,
        [&](CDeviceProfile& profile) {
            profile.SetCertificateNumber(certificateNumber);
            profile.Header.CertificateValidUntil = validUntil;
        },
        [&](const CDeviceProfile& own, const CDeviceProfile& changed) {
            return FormatResourceString(40878, device.GetSerialNumber(), own.GetCertificationText(),
                                        changed.GetCertificationText());
        });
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
