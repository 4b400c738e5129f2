// The exchange service's operations on the KX5 parameter record: sensor types, read-all and write-all.
#include "devices/CDeviceExchangeService.h"

#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService_p.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CExchangeTask.h"
#include "devices/CKX5Info.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"

#include <vector>

using namespace exchange_service;

namespace {

// The sensor-type read runs on its own here, and the same task type also runs fourth in the
// read-all list below.
constexpr std::uint8_t kTaskReadSensorTypes = 102;

// Every parameter of the record, in the order the logger is read.
constexpr std::uint8_t kReadAllTasks[] = {100, 101, 104, 102, 106, 107, 105, 108, 109, 110, 111, 112, 103, 113};

// Clears all twelve change flags. It runs after a complete read, when the record matches the
// logger, and after a complete write, so the next write sends only what has changed since.
void ClearChangeFlags(CKX5Info& info)
{
    info.PeriodChanged = false;
    info.DailyCorrectionChanged = false;
    info.ChannelCountChanged = false;
    info.SensorTypeChanged = false;
    info.UnitsChanged = false;
    info.InclineChanged = false;
    info.OffsetChanged = false;
    info.LowLimitChanged = false;
    info.HighLimitChanged = false;
    info.ScaleMinChanged = false;
    info.ScaleMaxChanged = false;
    info.DelayedStartChanged = false;
}

// Runs the tasks of these types, in order, on the device on one tool; returns the failure text of the first
// task that did not succeed, empty when all did.
std::wstring RunAll(CDetectedDevice& device, const std::vector<std::uint8_t>& taskTypes)
{
    // All the tasks share one tool, so the port stays open from one task to the next on the same
    // path. The tool's destructor stops the worker, closes the port and deletes the tasks when
    // RunAll returns.
    CDeviceExchangeTool tool(CUserInterface::Application().GetProgramLog());
    // These pointers are borrowed from the tool, which owns the tasks. They are valid only until
    // the tool goes out of scope, which is why the failure text is returned as a copied string.
    std::vector<CExchangeTask*> tasks;
    for (std::uint8_t type : taskTypes)
        tasks.push_back(tool.AddTask(MakeTask(device, type)));
    // Blocks in the modal wait until the worker ends. A failed task does not stop the tasks queued
    // after it.
    tool.RunModal();
    // Scanning in queue order gives the first failure. For example, if the second and fifth tasks
    // fail, only the second task's text comes back.
    for (const CExchangeTask* task : tasks) {
        std::wstring failure = FailureText(*task);
        if (!failure.empty())
            return failure;
    }
    return {};
}

}

bool CDeviceExchangeService::ReadKX5SensorTypes(CDetectedDevice& device)
{
    // A logger that is not a KX5 is refused before any tool exists. This is a read, so no rights
    // check is made.
    if (device.GetKX5Info() == nullptr)
        return false;
    return ExecuteTaskQuiet(MakeTask(device, kTaskReadSensorTypes));
}

bool CDeviceExchangeService::ReadKX5Settings(CDetectedDevice& device)
{
    CKX5Info* info = device.GetKX5Info();
    if (info == nullptr)
        return false;
    const std::wstring& serial = device.GetSerialNumber();
    LogToProgram(kLogInfo, FormatResourceString(45225, serial));

    // The tasks run on the device itself, not on a copy, so the values read land in its KX5
    // record.
    const std::wstring failure =
        RunAll(device, std::vector<std::uint8_t>(std::begin(kReadAllTasks), std::end(kReadAllTasks)));
    if (!failure.empty()) {
        LogToProgram(kLogError, FormatResourceString(45226, serial, failure));
        ShowError(FormatResourceString(40890, serial, failure));
        return false;
    }
    // Clearing happens only after every read succeeded, so the flags describe changes made after
    // this read.
    ClearChangeFlags(*info);
    info->NormalizeChannelUnits();
    LogToProgram(kLogInfo, FormatResourceString(45227, serial));
    return true;
}

bool CDeviceExchangeService::WriteKX5Settings(CDetectedDevice& device)
{
    if (!IsAllowed(kActionLoggerConfig))
        return false;
    CKX5Info* info = device.GetKX5Info();
    if (info == nullptr)
        return false;
    const std::wstring& serial = device.GetSerialNumber();
    LogToProgram(kLogInfo, FormatResourceString(45230, serial));
    // The same normalisation that ReadKX5Settings applies after reading, done here before the task
    // list is built and sent.
    info->NormalizeChannelUnits();

    // The acceptable-value limits are always sent, whatever their flags say.
    std::vector<std::uint8_t> taskTypes;
    const auto addWhen = [&taskTypes](bool changed, std::uint8_t taskType) {
        if (changed)
            taskTypes.push_back(taskType);
    };
    // The pushes run in the order the logger is written, which is not the order the flags are
    // declared. With only PeriodChanged set, the list is {120, 127, 128}.
    addWhen(info->PeriodChanged, 120);
    addWhen(info->ChannelCountChanged, 123);
    addWhen(info->SensorTypeChanged, 121);
    addWhen(info->InclineChanged, 125);
    addWhen(info->OffsetChanged, 126);
    addWhen(info->UnitsChanged, 124);
    // These two unconditional entries mean the list is never empty, so RunAll always opens the
    // port.
    addWhen(true, 127);
    addWhen(true, 128);
    addWhen(info->ScaleMinChanged, 129);
    addWhen(info->ScaleMaxChanged, 130);
    addWhen(info->DelayedStartChanged, 131);
    addWhen(info->DailyCorrectionChanged, 122);

    const std::wstring failure = RunAll(device, taskTypes);
    if (!failure.empty()) {
        // The change flags stay set, so the next attempt sends the same parameters again.
        LogToProgram(kLogError, FormatResourceString(45231, serial, failure));
        const std::wstring text = FormatResourceString(40883, serial, failure);
        LogUserEvent(kActionLoggerConfig, text);
        ShowError(text);
        return false;
    }
    // PeriodChanged still holds its value here because the flags are cleared only at the end.
    // Period is in half-seconds, so a Period of 120 is logged as 60.
    if (info->PeriodChanged) {
        LogUserEvent(kActionArchPeriod, FormatResourceString(40882, serial, static_cast<std::int32_t>(info->Period / 2)));
        // Brings the stored logging period up to date after its user event is written.
        CDeviceSynchronizeTool().SyncLoggingPeriod(device);
    }
    ClearChangeFlags(*info);
    LogToProgram(kLogInfo, FormatResourceString(45232, serial));
    // The same text goes to the user event log and to the information box.
    const std::wstring text = FormatResourceString(40884, serial);
    LogUserEvent(kActionLoggerConfig, text);
    ShowInformation(text);
    return true;
}
