// The exchange service's clock and battery operations, which need the logger's device type from the database.
#include "devices/CDeviceExchangeService.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService_p.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDeviceType.h"
#include "devices/CExchangeTask.h"
#include "foundation/NumberText.h"
#include "foundation/ResourceStrings.h"

using namespace exchange_service;

namespace {

constexpr std::uint8_t kTaskSynchronizeTime = 8;
constexpr std::uint8_t kTaskReadTime = 9;
constexpr std::uint8_t kTaskReplaceBattery = 14;

// Finds or adds the logger's device type in the database and loads its extended information; on failure the
// synchronisation has told the user already.
bool PrepareDeviceType(CDetectedDevice& device, CDeviceType& type)
{
    CDeviceSynchronizeTool synchronizer;
    return synchronizer.SyncDeviceType(device, type) && synchronizer.SyncTypeInfo(type);
}

// A clock task for the device whose type must outlive the run.
std::unique_ptr<CExchangeTask> MakeClockTask(CDetectedDevice& device, std::uint8_t taskType, CDeviceType& type)
{
    auto task = MakeTask(device, taskType);
    task->m_deviceType = &type;
    return task;
}

}

bool CDeviceExchangeService::SynchronizeTime(CDetectedDevice& device)
{
    CDeviceType type;
    if (!PrepareDeviceType(device, type))
        return false;
    return ExecuteTask(MakeClockTask(device, kTaskSynchronizeTime, type));
}

bool CDeviceExchangeService::ReadTime(CDetectedDevice& device)
{
    CDeviceType type;
    if (!PrepareDeviceType(device, type))
        return false;
    return ExecuteTaskQuiet(MakeClockTask(device, kTaskReadTime, type));
}

bool CDeviceExchangeService::ReplaceBattery(CDetectedDevice& device, float capacityMah)
{
    if (!IsAllowed(kActionBattery))
        return false;
    CDeviceType type;
    if (!PrepareDeviceType(device, type))
        return false;
    // The logger dates the replacement by its clock, so the capacity is written only after the clock is right.
    if (!ExecuteTaskQuiet(MakeClockTask(device, kTaskSynchronizeTime, type))) {
        ShowError(LoadResourceString(40891));
        return false;
    }
    auto battery = MakeTask(device, kTaskReplaceBattery);
    battery->m_floatValue = capacityMah;
    if (!ExecuteTask(std::move(battery)))
        return false;
    if (CDeviceProfile* profile = device.GetProfile())
        profile->Header.BatteryCapacity = capacityMah;
    LogUserEvent(kActionBattery, FormatResourceString(40880, device.GetSerialNumber(), FormatG(capacityMah)));
    return true;
}
