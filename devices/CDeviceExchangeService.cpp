// The exchange service: running one task, the identity, label and address operations, clock and channel
// calibration.
#include "devices/CDeviceExchangeService.h"

#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService_p.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CExchangeTask.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/CLogger.h"
#include "foundation/NumberText.h"
#include "foundation/ResourceStrings.h"


namespace exchange_service {

bool IsAllowed(const wchar_t* actionKey)
{
    // Every operation here that checks permission returns false at once when it is denied, without
    // running a task or showing anything.
    return CUserInterface::Application().IsActionAllowed(actionKey, false);
}

void LogUserEvent(const wchar_t* actionKey, const std::wstring& text)
{
    CUserInterface::Application().LogUserEvent(actionKey, text);
}

void ShowError(const std::wstring& text)
{
    CUserInterface::MessageBoxes().ShowMessage(text, MessageBoxIcon::Error);
}

void ShowInformation(const std::wstring& text)
{
    CUserInterface::MessageBoxes().ShowMessage(text, MessageBoxIcon::Information);
}

void LogToProgram(int level, const std::wstring& text)
{
    // With no program log the message is dropped silently.
    if (CLogger* log = CUserInterface::Application().GetProgramLog())
        log->Log(level, text, true);
}

std::unique_ptr<CExchangeTask> MakeTask(CDetectedDevice& device, std::uint8_t taskType)
{
    // Tasks built here pass true as their last constructor argument. The caller-owned tasks below
    // pass false instead.
    return std::make_unique<CExchangeTask>(&device, taskType, true);
}

std::wstring FailureText(const CExchangeTask& task)
{
    // An empty result means success. A task that never finished gets text 40860 with its type. A
    // finished task with any result other than success gets 40862 with its error text as well.
    if (task.m_state != CExchangeTask::kStateFinished)
        return FormatResourceString(40860, GetTaskTypeText(task));
    if (task.m_result != CExchangeTask::kResultSuccess)
        return FormatResourceString(40862, GetTaskTypeText(task), task.GetErrorText());
    return {};
}

}

using namespace exchange_service;

namespace {

// These codes are passed as the task type to CExchangeTask; the factory calibration tasks occupy
// 140 to 147.
constexpr std::uint8_t kTaskWriteSerialNumber = 2;
constexpr std::uint8_t kTaskWriteLabel = 4;
constexpr std::uint8_t kTaskChangeAddress = 5;
constexpr std::uint8_t kTaskCalibrateClock = 15;
constexpr std::uint8_t kTaskCheckIdentity = 16;
constexpr std::uint8_t kTaskEnableCalibration = 140;
constexpr std::uint8_t kTaskDisableCalibration = 141;
constexpr std::uint8_t kTaskSelectChannel = 142;
constexpr std::uint8_t kTaskSelectPoint = 143;
constexpr std::uint8_t kTaskReadPointCount = 144;
constexpr std::uint8_t kTaskReadPoints = 145;
constexpr std::uint8_t kTaskReadAdcCode = 146;
constexpr std::uint8_t kTaskCalibrateChannel = 147;

// Runs the task, given to the tool (`owned`) or kept by the caller, on a fresh tool and shows its outcome.
// The tool, and an owned task with it, is gone before this returns.
bool RunAndReport(std::unique_ptr<CExchangeTask> owned, CExchangeTask* kept, bool quiet)
{
    // A fresh tool is created for every run and writes to the program log.
    CDeviceExchangeTool tool(CUserInterface::Application().GetProgramLog());
    CExchangeTask* task = kept;
    if (owned)
        task = tool.AddTask(std::move(owned));
    else
        tool.AddTask(*kept);
    // RunModal returns only when the run is over, so the task's state and result are final when
    // they are read next.
    tool.RunModal();

    // Failures are shown even when `quiet` is set; `quiet` only suppresses the success message
    // 40861.
    const std::wstring failure = FailureText(*task);
    if (!failure.empty()) {
        ShowError(failure);
        return false;
    }
    if (!quiet)
        ShowInformation(FormatResourceString(40861, GetTaskTypeText(*task)));
    return true;
}

// Selects the calibration channel or point `index` (from 0) and records it, numbered from 1, under the factory
// action with the text `textId`.
bool SelectForCalibration(CDeviceExchangeService& service, CDetectedDevice& device, std::uint8_t taskType,
                          std::uint8_t index, std::uint32_t textId)
{
    auto task = MakeTask(device, taskType);
    task->m_byteValue = index;
    if (!service.ExecuteTask(std::move(task)))
        return false;
    LogUserEvent(kActionFactory,
                 FormatResourceString(textId, device.GetSerialNumber(), static_cast<unsigned>(index) + 1u));
    return true;
}

}

bool CDeviceExchangeService::ExecuteTask(std::unique_ptr<CExchangeTask> task)
{
    // The four entry points differ only in who owns the task and whether success is announced. A
    // caller that passes its own task can read its result fields afterwards.
    return RunAndReport(std::move(task), nullptr, false);
}

bool CDeviceExchangeService::ExecuteTask(CExchangeTask& task)
{
    return RunAndReport(nullptr, &task, false);
}

bool CDeviceExchangeService::ExecuteTaskQuiet(std::unique_ptr<CExchangeTask> task)
{
    return RunAndReport(std::move(task), nullptr, true);
}

bool CDeviceExchangeService::ExecuteTaskQuiet(CExchangeTask& task)
{
    return RunAndReport(nullptr, &task, true);
}

bool CDeviceExchangeService::WriteLabel(CDetectedDevice& device, const std::wstring& label)
{
    if (!IsAllowed(kActionLabel))
        return false;
    const std::wstring oldLabel = device.GetLabel();
    // The new label is set on the device before the task runs and restored if the task fails. The
    // device object therefore keeps the new label only after a successful write.
    device.SetLabel(label);
    if (!ExecuteTask(MakeTask(device, kTaskWriteLabel))) {
        device.SetLabel(oldLabel);
        return false;
    }
    // A device that had no label is logged with 40870, which has no old value. A relabel is logged
    // with 40871, which includes both labels.
    if (oldLabel.empty())
        LogUserEvent(kActionLabel, FormatResourceString(40870, device.GetSerialNumber(), device.GetInternalName(),
                                                        device.GetFirmwareVersion(), label));
    else
        LogUserEvent(kActionLabel, FormatResourceString(40871, device.GetSerialNumber(), device.GetInternalName(),
                                                        device.GetFirmwareVersion(), oldLabel, label));
    return true;
}

bool CDeviceExchangeService::ChangeAddress(CDetectedDevice& device, std::int32_t busAddress)
{
    if (!IsAllowed(kActionFactory))
        return false;
    const std::int32_t oldAddress = device.m_busAddress;
    // The same set-then-restore pattern applies here, so m_busAddress changes only when the task
    // succeeds.
    device.m_busAddress = busAddress;
    if (!ExecuteTask(MakeTask(device, kTaskChangeAddress))) {
        device.m_busAddress = oldAddress;
        return false;
    }
    LogUserEvent(kActionFactory, FormatResourceString(40872, device.GetSerialNumber(), device.GetInternalName(),
                                                      device.GetFirmwareVersion(), oldAddress, busAddress));
    return true;
}

bool CDeviceExchangeService::WriteSerialNumber(CDetectedDevice& device, const std::wstring& serialNumber)
{
    if (!IsAllowed(kActionFactory))
        return false;
    const std::wstring oldNumber = device.GetSerialNumber();
    device.SetSerialNumber(serialNumber);
    if (!ExecuteTask(MakeTask(device, kTaskWriteSerialNumber))) {
        device.SetSerialNumber(oldNumber);
        return false;
    }
    // A first serial number is logged with 40873; a replacement is logged with 40874, which
    // includes the old number.
    if (oldNumber.empty())
        LogUserEvent(kActionFactory, FormatResourceString(40873, device.GetInternalName(),
                                                          device.GetFirmwareVersion(), serialNumber));
    else
        LogUserEvent(kActionFactory, FormatResourceString(40874, device.GetInternalName(),
                                                          device.GetFirmwareVersion(), oldNumber, serialNumber));
    return true;
}

bool CDeviceExchangeService::CheckIdentity(CDetectedDevice& device, std::int32_t& authenticated)
{
    LogToProgram(kLogInfo, FormatResourceString(45235, device.GetSerialNumber()));
    // authenticated stays 0 on any failure. The return value reports only whether the exchange
    // ran, not whether the serial numbers matched.
    authenticated = 0;
    // The task runs on a copy, so the serial number it reads is compared without overwriting the
    // caller's device.
    CDetectedDevice copy(device);
    if (!ExecuteTaskQuiet(MakeTask(copy, kTaskCheckIdentity))) {
        LogToProgram(kLogError, LoadResourceString(45238));
        return false;
    }
    if (copy.GetSerialNumber() == device.GetSerialNumber()) {
        authenticated = 1;
        LogToProgram(kLogInfo, LoadResourceString(45236));
    } else {
        LogToProgram(kLogWarning, LoadResourceString(45237));
    }
    return true;
}

bool CDeviceExchangeService::CalibrateClock(CDetectedDevice& device, float frequency)
{
    if (!IsAllowed(kActionFactory))
        return false;
    auto task = MakeTask(device, kTaskCalibrateClock);
    task->m_floatValue = frequency;
    if (!ExecuteTask(std::move(task)))
        return false;
    // The frequency is logged only after a successful calibration.
    LogUserEvent(kActionFactory, FormatResourceString(40881, device.GetSerialNumber(), FormatG(frequency)));
    return true;
}

bool CDeviceExchangeService::EnableCalibrationMode(CDetectedDevice& device)
{
    if (!IsAllowed(kActionFactory))
        return false;
    if (!ExecuteTask(MakeTask(device, kTaskEnableCalibration)))
        return false;
    LogUserEvent(kActionFactory, FormatResourceString(41610, device.GetSerialNumber()));
    return true;
}

bool CDeviceExchangeService::DisableCalibrationMode(CDetectedDevice& device)
{
    // Unlike enabling, this has no permission check.
    if (!ExecuteTask(MakeTask(device, kTaskDisableCalibration)))
        return false;
    LogUserEvent(kActionFactory, FormatResourceString(41611, device.GetSerialNumber()));
    return true;
}

bool CDeviceExchangeService::SelectCalibrationChannel(CDetectedDevice& device, std::uint8_t channel)
{
    return SelectForCalibration(*this, device, kTaskSelectChannel, channel, 41612);
}

bool CDeviceExchangeService::SelectCalibrationPoint(CDetectedDevice& device, std::uint8_t point)
{
    return SelectForCalibration(*this, device, kTaskSelectPoint, point, 41614);
}

bool CDeviceExchangeService::ReadCalibrationPointCount(CDetectedDevice& device, std::uint8_t& count)
{
    CExchangeTask task(&device, kTaskReadPointCount, false);
    // The task lives on this stack frame, so its results can be read after the tool is gone. On
    // failure `count` is left unchanged.
    if (!ExecuteTaskQuiet(task))
        return false;
    count = task.m_byteValue;
    return true;
}

bool CDeviceExchangeService::ReadCalibrationPoints(CDetectedDevice& device, CSmartTempBuffer& buffer)
{
    auto task = MakeTask(device, kTaskReadPoints);
    // The task holds only a pointer to the caller's buffer. The synchronous run finishes before
    // this returns, so the buffer outlives its use.
    task->m_buffer = &buffer;
    return ExecuteTaskQuiet(std::move(task));
}

bool CDeviceExchangeService::ReadAdcCode(CDetectedDevice& device, float& code)
{
    CExchangeTask task(&device, kTaskReadAdcCode, false);
    if (!ExecuteTaskQuiet(task))
        return false;
    // On failure `code` is left unchanged.
    code = task.m_floatValue;
    return true;
}

bool CDeviceExchangeService::CalibrateChannel(CDetectedDevice& device)
{
    // Like disabling calibration mode, this runs without a permission check; only the successful
    // run is logged under the factory action.
    if (!ExecuteTask(MakeTask(device, kTaskCalibrateChannel)))
        return false;
    LogUserEvent(kActionFactory, FormatResourceString(41615, device.GetSerialNumber()));
    return true;
}
