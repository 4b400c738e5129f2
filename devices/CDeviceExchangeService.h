// The front end through which the user interface performs logger operations.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <memory>
#include <string>

class CDetectedDevice;
class CDeviceProfile;
class CExchangeTask;
class CSmartTempBuffer;

// Each operation checks the user's right where it needs one, runs its task or tasks on a fresh exchange tool
// while the calling thread waits in the user interface's modal wait, tells the user the outcome in message
// boxes, writes the user event of the change and brings the detected logger up to date. It returns when the
// logger work is over: true only when every task succeeded and the follow-up steps were done. A refused
// right returns false at once (the check explains itself) and puts nothing on the line; a failed task leaves
// the detected logger as it was.
//
// Stateless: callers build one on their stack for a call. Every user-interface call goes through
// CUserInterface. The operations are called on the user-interface thread, except ReadAdcCode, which the
// channel-calibration dialog calls from its polling thread; its failure box is asked for through the
// message-box interface, which carries it to the user-interface thread. Two operations on one port at once
// take turns: the second tool's worker waits until the first has closed the port (CPortGate).
class CDeviceExchangeService
{
public:
    CDeviceExchangeService() = default;
    virtual ~CDeviceExchangeService() = default;

    // Runs one task on a fresh tool with the program log and tells the outcome: "not performed" and
    // "failed" in error boxes, success in an information box (ExecuteTask only). True when the task
    // finished with success. The first form gives the task to the tool, which deletes it before the call
    // returns; with the second the caller keeps the task and reads its outputs afterwards.
    bool ExecuteTask(std::unique_ptr<CExchangeTask> task);
    bool ExecuteTask(CExchangeTask& task);
    bool ExecuteTaskQuiet(std::unique_ptr<CExchangeTask> task);
    bool ExecuteTaskQuiet(CExchangeTask& task);

    // The logger's clock set from the computer's, and read. They find or add the logger's device type in the
    // database first; when that fails (the synchronisation shows its own box) no task runs.
    bool SynchronizeTime(CDetectedDevice& device);
    bool ReadTime(CDetectedDevice& device);

    // The new value goes into the device for the task and is put back when the task fails.
    bool WriteLabel(CDetectedDevice& device, const std::wstring& label);
    bool ChangeAddress(CDetectedDevice& device, std::int32_t busAddress);
    bool WriteSerialNumber(CDetectedDevice& device, const std::wstring& serialNumber);

    // The settings image of a logger that has one (not KX5); the write operations run on a copy of the device
    // and change the device's own image only after success. A KX5 logger is refused before any traffic.
    bool ReadSettings(CDetectedDevice& device);
    // Records the period change, and the settings change only when the image written differs from the one the
    // device held: writing the same image again records nothing.
    bool WriteSettings(CDetectedDevice& device, const CDeviceProfile& profile);
    bool WriteChannelCount(CDetectedDevice& device, std::uint8_t channelCount);
    bool WriteCertificationInfo(CDetectedDevice& device, const std::wstring& certificateNumber, CTime validUntil);
    bool RestoreDefaults(CDetectedDevice& device);

    // Synchronises the clock first; without that the capacity is not written. The capacity also goes into the
    // image's header when the logger has one.
    bool ReplaceBattery(CDetectedDevice& device, float capacityMah);
    bool CalibrateClock(CDetectedDevice& device, float frequency);

    // The KX5 record: the sensor types alone, every parameter, and the parameters whose change flags are set
    // (the acceptable-value limits always). Only the first failed task is reported; the tasks after it run
    // nonetheless. A logger that is not a KX5 is refused before any traffic.
    bool ReadKX5SensorTypes(CDetectedDevice& device);
    bool ReadKX5Settings(CDetectedDevice& device);
    bool WriteKX5Settings(CDetectedDevice& device);

    // Reads the identity block into a copy of the device; `authenticated` becomes 1 when the serial number
    // read equals the device's, else stays 0. False only when the read failed.
    bool CheckIdentity(CDetectedDevice& device, std::int32_t& authenticated);

    // Channel calibration. The out values change only when their read succeeded.
    bool EnableCalibrationMode(CDetectedDevice& device);
    bool DisableCalibrationMode(CDetectedDevice& device);
    bool SelectCalibrationChannel(CDetectedDevice& device, std::uint8_t channel);
    bool SelectCalibrationPoint(CDetectedDevice& device, std::uint8_t point);
    bool ReadCalibrationPointCount(CDetectedDevice& device, std::uint8_t& count);
    // Fills the caller's buffer with the point values and their ADC codes.
    bool ReadCalibrationPoints(CDetectedDevice& device, CSmartTempBuffer& buffer);
    // May be called from a thread other than the user-interface thread.
    bool ReadAdcCode(CDetectedDevice& device, float& code);
    bool CalibrateChannel(CDetectedDevice& device);
};
