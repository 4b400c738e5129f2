// Runs a queue of exchange tasks on a worker thread over a communication stack of its own.
#pragma once

#include "comm/CoQBus.h"
#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/CvDevMapper.h"
#include "devices/CWorkerEnd.h"
#include "foundation/CLoggable.h"
#include "foundation/CVThread.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDevArchReaderBase;
class CDevArchRecordList;
class CDetectedDevice;
class CExchangeTask;
class CLogger;
class CSmartTempBuffer;

// One tool serves one user operation: the creator builds it on its stack, queues the tasks, calls RunModal
// (which returns when the worker has run them), reads the tasks' results and destroys it. The port is
// opened by the first task that needs it, kept for the tasks on the same port, reopened for a task on
// another one and closed after the last. Every task handler is an operation of the tool, runs on the
// worker and reports a failure through Report. RequestStop (any thread) stops the walk before the next
// task; the tasks not yet run stay new. The creator's thread touches the tool and its tasks only before
// RunModal and after it has returned; the worker touches the stack and the tasks only while it runs.
// Log section "CDeviceExchangeTool"; the lines of LogWithPort and those of the port, the UART and the
// device maps also go to the application log.
class CDeviceExchangeTool : public CLoggable, public CVThread
{
public:
    // The application log must outlive the tool (null: none). The port stays closed.
    explicit CDeviceExchangeTool(CLogger* applicationLog);
    // Stops and waits for a worker that still runs, then deletes the tasks the tool was given.
    ~CDeviceExchangeTool() override;

    // Queues a task the tool takes over (its m_deleteWithTool is set) and deletes with itself; returns it,
    // so the creator can read its results before the tool goes.
    CExchangeTask* AddTask(std::unique_ptr<CExchangeTask> task);
    // Queues a task the creator keeps (its m_deleteWithTool is cleared); it must outlive the tool's run.
    void AddTask(CExchangeTask& task);

    // Runs the worker over the queue and returns when it has ended; meanwhile the calling thread waits in
    // the user interface's modal wait. Called once per tool.
    void RunModal();

    // "<port>: <text>" at the level to the application log, then to the own log.
    void LogWithPort(int level, const std::wstring& text, bool newline = true);
    // A handler's failure: the text becomes the tool's message, is logged at level 3 with the port and
    // becomes the task's error text.
    void Report(CExchangeTask& task, const std::wstring& text);

    // One named variable of the task's logger, `count` elements of the type, through its device map; the
    // buffer holds at least count x element size bytes. False after a reported failure.
    bool ReadVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type, std::uint8_t count,
                            CSmartTempBuffer& buffer);
    bool WriteVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type, std::uint8_t count,
                             CSmartTempBuffer& buffer);

    // Bytes of one element of a device-variable type: 0, 1: 1; 2, 3: 2; 4, 5, 6: 4; 8: 6; 9: 8; others 0.
    static std::uint32_t GetVariableTypeSize(std::uint8_t typeCode);

    CoQBus& GetBus() { return m_bus; }
    CvDevMapper& GetDevMapper() { return m_devMapper; }
    // Target and progress callback of the archive and event-log downloads; set by the download dialog
    // before RunModal, not owned.
    void SetArchiveRecordList(CDevArchRecordList* list) { m_archiveRecordList = list; }
    CDevArchRecordList* GetArchiveRecordList() const { return m_archiveRecordList; }
    void SetArchiveReader(CDevArchReaderBase* reader) { m_archiveReader = reader; }
    CDevArchReaderBase* GetArchiveReader() const { return m_archiveReader; }

    // Task handlers: one per task type, each true when the operation succeeded.
    bool CheckIdentity(CExchangeTask& task);
    bool ReadSerialNumber(CExchangeTask& task);
    bool WriteSerialNumber(CExchangeTask& task);
    bool ReadLabel(CExchangeTask& task);
    bool WriteLabel(CExchangeTask& task);
    bool ChangeAddress(CExchangeTask& task);
    // The archive records of the task's interval into the archive record list (none set: fails), through the
    // archive reader's progress callback when one is set. A cancel, and an interval in which the logger holds no
    // record, end it as a success. The count of corrupt records skipped goes to the task and, as a warning, to
    // the log. A failure's error text is the reason alone, without "Error while downloading archive"; when the
    // logger left the last request unanswered (silent, or its line lost) it names the logger by its serial number,
    // and the task's m_noAnswer is set, also for a download stopped while the logger was not answering. A stop
    // that cut a reply wait short is no silence of the logger.
    bool ReadArchive(CExchangeTask& task);
    // The clock tasks need the task's device type with its extended information, else they fail and say so.
    // The time zone and daylight-saving flag are written first when the type has them, then the computer's
    // UTC clock; the logger's clock pair is set on success.
    bool SynchronizeTime(CExchangeTask& task);
    bool ReadTime(CExchangeTask& task);
    // Battery replaced (the task's float value, mAh) and clock calibration (its float value, Hz).
    bool ReplaceBattery(CExchangeTask& task);
    bool CalibrateClock(CExchangeTask& task);
    // The event log: the marker, the whole log area through the archive reader's progress callback when one is
    // set, the decoding into the task's history. A cancel ends it as a success with no events. A request the
    // logger left unanswered names the logger in the error text and sets the task's m_noAnswer.
    bool ReadEventLog(CExchangeTask& task);
    // Channel calibration: mode on and off, channel and point (the task's byte value), the point count (into
    // the byte value), the point values with their ADC codes (into the task's buffer, whose size must be a
    // whole number of floats, at most 255 of them), the current ADC code (into the float value), calibrate.
    bool EnableCalibrationMode(CExchangeTask& task);
    bool DisableCalibrationMode(CExchangeTask& task);
    bool SelectCalibrationChannel(CExchangeTask& task);
    bool SelectCalibrationPoint(CExchangeTask& task);
    bool ReadCalibrationPointCount(CExchangeTask& task);
    bool ReadCalibrationPoints(CExchangeTask& task);
    bool ReadAdcCode(CExchangeTask& task);
    bool CalibrateChannel(CExchangeTask& task);
    // The settings image of the task logger's profile: read it (10), write it back between the begin and apply
    // commands (11), write only its channel count (12), restore the logger's defaults (13), write the
    // certification data (17). Only the read changes the profile.
    bool ReadSettings(CExchangeTask& task);
    bool WriteSettings(CExchangeTask& task);
    bool WriteChannelCount(CExchangeTask& task);
    bool RestoreDefaults(CExchangeTask& task);
    bool WriteCertificationInfo(CExchangeTask& task);
    // KX5 parameters, one device-map variable each, between the logger and its record (CKX5Info). A read
    // stores what differs from the record and sets the parameter's change flag; a write sends the record's
    // value as it stands. Both fail without bus traffic for a logger that has no KX5 record.
    bool KX5ReadBattery(CExchangeTask& task);
    bool KX5ReadPeriod(CExchangeTask& task);
    bool KX5ReadSensorTypes(CExchangeTask& task);
    bool KX5ReadDailyCorrection(CExchangeTask& task);
    bool KX5ReadChannelCount(CExchangeTask& task);
    bool KX5ReadUnits(CExchangeTask& task);
    bool KX5ReadIncline(CExchangeTask& task);
    bool KX5ReadOffset(CExchangeTask& task);
    bool KX5ReadLowLimits(CExchangeTask& task);
    bool KX5ReadHighLimits(CExchangeTask& task);
    bool KX5ReadScaleMin(CExchangeTask& task);
    bool KX5ReadScaleMax(CExchangeTask& task);
    bool KX5ReadDelayedStart(CExchangeTask& task);
    // The archive and event-log geometry from the first 32 bytes of the EEPROM; stored as read, no flag.
    bool KX5ReadGeometry(CExchangeTask& task);
    bool KX5WritePeriod(CExchangeTask& task);
    bool KX5WriteSensorTypes(CExchangeTask& task);
    bool KX5WriteDailyCorrection(CExchangeTask& task);
    bool KX5WriteChannelCount(CExchangeTask& task);
    bool KX5WriteUnits(CExchangeTask& task);
    bool KX5WriteIncline(CExchangeTask& task);
    bool KX5WriteOffset(CExchangeTask& task);
    bool KX5WriteLowLimits(CExchangeTask& task);
    bool KX5WriteHighLimits(CExchangeTask& task);
    bool KX5WriteScaleMin(CExchangeTask& task);
    bool KX5WriteScaleMax(CExchangeTask& task);
    bool KX5WriteDelayedStart(CExchangeTask& task);

protected:
    // The worker: sets the stack up, runs the queue, takes the stack down.
    void Run(void* parameter) override;

private:
    using Handler = bool (CDeviceExchangeTool::*)(CExchangeTask& task);

    // The logger's bus address as the bus takes it; 0 (invalid) when it does not fit a byte.
    static std::uint8_t BusAddressOf(const CDetectedDevice& device);
    // The handler of a task type; null for a type without one.
    static Handler FindHandler(std::uint8_t taskType);
    // The KX5 read and write handlers; null for other types.
    static Handler FindKX5Handler(std::uint8_t taskType);
    void Enqueue(CExchangeTask& task);
    void RunTask(CExchangeTask& task);
    // Opens the port on the task's logger unless it is open there already, after any other tool of the
    // process has closed it; false (reported) when the port does not exist or a stop was asked for while
    // waiting.
    bool SelectPort(CExchangeTask& task);
    // Closes the port and lets the next tool waiting for it have its turn.
    void ClosePort();
    bool Dispatch(CExchangeTask& task);
    // One float or one byte written to a command address; the failure and success texts are logged and
    // reported with the bus result. The float command also logs its first text with the serial number and value.
    bool WriteCommandFloat(CExchangeTask& task, std::uint32_t address, std::uint32_t first, std::uint32_t failure,
                           std::uint32_t success);
    bool WriteCommandByte(CExchangeTask& task, std::uint32_t address, std::uint8_t value, std::uint32_t failure,
                          std::uint32_t success);
    bool AccessVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type,
                              std::uint8_t count, CSmartTempBuffer& buffer, bool write);

    std::vector<CExchangeTask*> m_tasks;
    std::vector<std::unique_ptr<CExchangeTask>> m_ownedTasks;
    std::int32_t m_nextTaskId = 1;
    CLogger* m_applicationLog;
    CWorkerEnd m_workerEnd;
    CoSerialPort m_port;
    // The port whose gate the tool holds (CPortGate); empty when none.
    std::wstring m_gatePort;
    CoUART m_uart;
    CoQBus m_bus;
    CvDevMapper m_devMapper;
    CDevArchRecordList* m_archiveRecordList = nullptr;
    CDevArchReaderBase* m_archiveReader = nullptr;
};
