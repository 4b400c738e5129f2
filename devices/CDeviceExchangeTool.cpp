// The exchange worker: each queued task run in turn, its port taken through the gate, its handler run, failures caught.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CSerialException.h"
#include "comm/CSerialPort.h"
#include "comm/ProtocolResult.h"
#include "comm/VariableTypeSize.h"
#include "dbclient/values/FBCException.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "devices/CModalWait.h"
#include "devices/CPortGate.h"
#include "devices/CUserInterface.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <cerrno>
#include <new>
#include <span>
#include <system_error>

namespace {

// These are the same level values as the service's kLogInfo and kLogError.
constexpr int kInfo = 1;
constexpr int kError = 3;
// Every port open uses 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
constexpr std::uint32_t kBaudRate = 9600;
// Given to the bus as its drain wait, in milliseconds.
constexpr std::uint32_t kStrayInputWaitMs = 100;
// A framework resource failure's text is cut to what the original's fixed buffer held.
constexpr std::size_t kResourceTextLength = 255;

// The worker's end is signalled whichever way Run leaves.
class CSignalOnExit
{
public:
    // RunModal's modal wait ends only when this end is signalled. Holding it in Run means an early
    // return or an escaping exception still lets the user interface go on.
    explicit CSignalOnExit(CWorkerEnd& end) : m_end(end) {}
    ~CSignalOnExit() { m_end.Signal(); }
    CSignalOnExit(const CSignalOnExit&) = delete;
    CSignalOnExit& operator=(const CSignalOnExit&) = delete;

private:
    CWorkerEnd& m_end;
};

// Open failures that mean the port is simply not there (an unplugged adapter, a wrong name), as against
// a port that exists and refuses (busy, no permission).
bool IsMissingPort(const CSerialException& error)
{
    // These errno codes make the open failure swallowed, so SelectPort reports the port as not
    // opened. Any other code is rethrown to RunTask's serial handler.
    const int code = error.GetErrorCode();
    return code == ENOENT || code == ENODEV || code == ENXIO;
}

std::wstring ResourceFailureText(const std::exception& error)
{
    // what() is narrow UTF-8 text. It is widened first and then cut to 255 wide characters.
    std::wstring text = Utf8ToWide(error.what());
    if (text.size() > kResourceTextLength)
        text.resize(kResourceTextLength);
    return text;
}

}

CDeviceExchangeTool::CDeviceExchangeTool(CLogger* applicationLog)
    : m_applicationLog(applicationLog)
{
    ConfigureLog(L"CDeviceExchangeTool");
    SetSharedLogger(applicationLog);
}

CDeviceExchangeTool::~CDeviceExchangeTool()
{
    // The worker is joined before the port is closed, because the worker uses the port. Owned
    // tasks are deleted next, so pointers returned by AddTask dangle after this.
    StopAndWait();
    ClosePort();
    m_ownedTasks.clear();
    m_tasks.clear();
}

CExchangeTask* CDeviceExchangeTool::AddTask(std::unique_ptr<CExchangeTask> task)
{
    // The tool keeps an owned task in m_ownedTasks until it is destroyed. The returned pointer
    // stays valid until then.
    task->m_deleteWithTool = true;
    CExchangeTask* queued = task.get();
    m_ownedTasks.push_back(std::move(task));
    Enqueue(*queued);
    return queued;
}

void CDeviceExchangeTool::AddTask(CExchangeTask& task)
{
    // The caller keeps ownership of this task and must keep it alive until the run is over.
    task.m_deleteWithTool = false;
    Enqueue(task);
}

void CDeviceExchangeTool::Enqueue(CExchangeTask& task)
{
    // Ids increase per tool from m_nextTaskId. RunTask logs a task's id when the task starts.
    task.m_id = m_nextTaskId++;
    m_tasks.push_back(&task);
}

void CDeviceExchangeTool::RunModal()
{
    // Reset before Start so that a signal left from an earlier run cannot end this wait at once.
    // If Start fails, no task runs and none is marked finished.
    m_workerEnd.Reset();
    if (!Start())
        return;
    CUserInterface::ModalWait().WaitForWorker(m_workerEnd);
    // The run flag is already clear: this only joins the thread, which is at its end.
    StopAndWait();
}

void CDeviceExchangeTool::LogWithPort(int level, const std::wstring& text, bool newline)
{
    LogBoth(level, m_port.GetPortName() + L": " + text, newline);
}

void CDeviceExchangeTool::Report(CExchangeTask& task, const std::wstring& text)
{
    m_message = text;
    LogWithPort(kError, m_message, true);
    task.SetErrorText(m_message);
}

std::uint32_t CDeviceExchangeTool::GetVariableTypeSize(std::uint8_t typeCode)
{
    return ::GetVariableTypeSize(typeCode);
}

void CDeviceExchangeTool::Run(void*)
{
    CSignalOnExit signalOnExit(m_workerEnd);

    // The wiring is done on the worker thread at each run: port into UART, UART into bus, and the
    // mapper onto the bus with no current map.
    m_port.SetSharedLogger(m_applicationLog);
    m_uart.SetSharedLogger(m_applicationLog);
    m_devMapper.SetSharedLogger(m_applicationLog);
    m_uart.AttachPort(&m_port);
    m_bus.SetDevMapper(&m_devMapper);
    m_bus.SetCurrentDevMap(nullptr);
    m_bus.SetConnection(&m_uart);
    m_bus.SetDrainWaitMs(kStrayInputWaitMs);

    // Tasks already finished are skipped, so a second run only performs what is left. Clearing
    // m_running leaves the remaining tasks unrun.
    for (CExchangeTask* task : m_tasks) {
        if (!m_running)
            break;
        if (task->m_state == CExchangeTask::kStateFinished)
            continue;
        RunTask(*task);
    }

    // Closing here also leaves the port gate, so a tool of the process that is waiting on this
    // port can go ahead.
    ClosePort();
    m_bus.SetConnection(nullptr);
    m_uart.AttachPort(nullptr);
    Log(kInfo, LoadResourceString(45345), true);
}

void CDeviceExchangeTool::RunTask(CExchangeTask& task)
{
    // Set before anything can throw, so every path ends at the finished state below.
    task.m_state = CExchangeTask::kStateRunning;
    Log(kInfo, FormatResourceString(45340, task.m_id), true);

    // Stays false on any exception, so a throwing task is recorded as failed.
    bool succeeded = false;
    try {
        // A task without a device fails without touching the port.
        if (task.m_device == nullptr)
            Report(task, LoadResourceString(45346));
        else
            succeeded = SelectPort(task) && Dispatch(task);
    } catch (const CSerialException& error) {
        // Serial, allocation and system failures share one text format, which carries the port
        // name and the failure's message.
        m_message = FormatResourceString(45178, m_port.GetPortName(), GetExceptionMessage(error));
        LogWithPort(kError, m_message, true);
        task.SetErrorText(m_message);
    } catch (const std::bad_alloc& error) {
        m_message = FormatResourceString(45178, m_port.GetPortName(), ResourceFailureText(error));
        LogWithPort(kError, m_message, true);
        task.SetErrorText(m_message);
    } catch (const std::system_error& error) {
        m_message = FormatResourceString(45178, m_port.GetPortName(), ResourceFailureText(error));
        LogWithPort(kError, m_message, true);
        task.SetErrorText(m_message);
    } catch (const FBC::Exception& error) {
        m_message = L"Catched FBC::Exception: " + Utf8ToWide(error.what());
        LogWithPort(kError, m_message, true);
        task.SetErrorText(m_message);
    } catch (...) {
        // The error text stays as the handler left it, if it left one.
        if (task.GetErrorText().empty()) {
            m_message = LoadResourceString(45347);
            LogWithPort(kError, m_message, true);
            task.SetErrorText(m_message);
        }
    }
    // A handler that returns false fails the task even when nothing was thrown.
    task.m_result = succeeded ? CExchangeTask::kResultSuccess : CExchangeTask::kResultFailed;
    task.m_state = CExchangeTask::kStateFinished;
}

bool CDeviceExchangeTool::SelectPort(CExchangeTask& task)
{
    // Comparisons and the gate use the device path, while the open uses the port name.
    const std::wstring portName = task.m_device->GetPortName();
    const std::wstring path = CSerialPort::DevicePathOfName(portName);
    // Moving to another port closes the current one and leaves its gate before the new one is
    // entered.
    if (m_port.IsActive() && m_port.GetPortName() != path)
        ClosePort();
    if (!m_port.IsActive()) {
        // Another tool of the process may have the port open: wait for its turn rather than fail on it.
        if (m_gatePort != path) {
            ClosePort();
            // Enter waits for another tool to release the path. The predicate lets it give up once
            // m_running is cleared, which is then reported as the port not opening.
            if (!CPortGate::Process().Enter(path, [this] { return m_running.load(); })) {
                Report(task, FormatResourceString(45179, path));
                return false;
            }
            m_gatePort = path;
        }
        try {
            m_port.OpenByName(portName, kBaudRate, SerialParity::None, 8, SerialStopBits::One,
                              SerialFlowControl::None);
        } catch (const CSerialException& error) {
            // A rethrown failure reaches RunTask's serial handler. The gate stays held until
            // ClosePort.
            if (!IsMissingPort(error))
                throw;
        }
    }
    // This is also reached after a swallowed missing-port failure.
    if (!m_port.IsActive()) {
        Report(task, FormatResourceString(45179, m_port.GetPortName()));
        return false;
    }
    return true;
}

void CDeviceExchangeTool::ClosePort()
{
    if (m_port.IsActive())
        m_port.Close();
    // The gate is left even when the port never opened. Both checks make a second call harmless.
    if (!m_gatePort.empty()) {
        CPortGate::Process().Leave(m_gatePort);
        m_gatePort.clear();
    }
}

bool CDeviceExchangeTool::Dispatch(CExchangeTask& task)
{
    // Type 0 gets its own text, separate from an unknown type.
    if (task.m_taskType == 0) {
        Report(task, LoadResourceString(45342));
        return false;
    }
    const Handler handler = FindHandler(task.m_taskType);
    if (handler == nullptr) {
        Report(task, LoadResourceString(45343));
        return false;
    }
    return (this->*handler)(task);
}

CDeviceExchangeTool::Handler CDeviceExchangeTool::FindHandler(std::uint8_t taskType)
{
    // The service's task constants select these cases: for example 8 synchronises the time and 14
    // replaces the battery. Types outside 1–17 and 140–147 go to FindKX5Handler. A null result
    // there makes Dispatch report an unknown type.
    switch (taskType) {
    case 1:
        return &CDeviceExchangeTool::ReadSerialNumber;
    case 2:
        return &CDeviceExchangeTool::WriteSerialNumber;
    case 3:
        return &CDeviceExchangeTool::ReadLabel;
    case 4:
        return &CDeviceExchangeTool::WriteLabel;
    case 5:
        return &CDeviceExchangeTool::ChangeAddress;
    case 6:
        return &CDeviceExchangeTool::ReadArchive;
    case 7:
        return &CDeviceExchangeTool::ReadEventLog;
    case 8:
        return &CDeviceExchangeTool::SynchronizeTime;
    case 9:
        return &CDeviceExchangeTool::ReadTime;
    case 10:
        return &CDeviceExchangeTool::ReadSettings;
    case 11:
        return &CDeviceExchangeTool::WriteSettings;
    case 12:
        return &CDeviceExchangeTool::WriteChannelCount;
    case 13:
        return &CDeviceExchangeTool::RestoreDefaults;
    case 14:
        return &CDeviceExchangeTool::ReplaceBattery;
    case 15:
        return &CDeviceExchangeTool::CalibrateClock;
    case 16:
        return &CDeviceExchangeTool::CheckIdentity;
    case 17:
        return &CDeviceExchangeTool::WriteCertificationInfo;
    case 140:
        return &CDeviceExchangeTool::EnableCalibrationMode;
    case 141:
        return &CDeviceExchangeTool::DisableCalibrationMode;
    case 142:
        return &CDeviceExchangeTool::SelectCalibrationChannel;
    case 143:
        return &CDeviceExchangeTool::SelectCalibrationPoint;
    case 144:
        return &CDeviceExchangeTool::ReadCalibrationPointCount;
    case 145:
        return &CDeviceExchangeTool::ReadCalibrationPoints;
    case 146:
        return &CDeviceExchangeTool::ReadAdcCode;
    case 147:
        return &CDeviceExchangeTool::CalibrateChannel;
    default:
        return FindKX5Handler(taskType);
    }
}

bool CDeviceExchangeTool::ReadVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type,
                                             std::uint8_t count, CSmartTempBuffer& buffer)
{
    return AccessVariableByName(task, name, type, count, buffer, false);
}

bool CDeviceExchangeTool::WriteVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type,
                                              std::uint8_t count, CSmartTempBuffer& buffer)
{
    return AccessVariableByName(task, name, type, count, buffer, true);
}

bool CDeviceExchangeTool::AccessVariableByName(CExchangeTask& task, const std::wstring& name, std::uint8_t type,
                                               std::uint8_t count, CSmartTempBuffer& buffer, bool write)
{
    const CDetectedDevice& device = *task.m_device;
    // A device without a memory card is refused before any bus traffic.
    if (device.m_hasMemoryCard == 0) {
        Report(task, FormatResourceString(45293, device.GetInternalName(), device.GetFirmwareVersion()));
        return false;
    }
    std::string multiByteName;
    // The bus takes the name as multibyte text, so a failed conversion fails the task.
    if (!CharacterSetConvertTool().UnicodeToMultiByte(name, multiByteName)) {
        Report(task, LoadResourceString(45220));
        return false;
    }

    const std::uint8_t address = BusAddressOf(device);
    // The span covers the whole buffer. The count and type tell the bus how many values of which
    // kind to read into it or write from it.
    std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer.GetBuffer()),
                                  static_cast<std::size_t>(buffer.GetSize()));
    const std::uint8_t result = write ? m_bus.WriteVarByName(address, multiByteName, bytes, count, type)
                                      : m_bus.ReadVarByName(address, multiByteName, bytes, count, type);
    if (result == ProtocolResult::RES_OK)
        return true;
    // Each result other than success fails the task: a missing device map and a bad variable get
    // their own texts, and every other result is reported through the protocol's result text.
    if (result == ProtocolResult::RES_NO_DEVMAP)
        Report(task, FormatResourceString(45289, device.GetInternalName(), device.GetFirmwareVersion()));
    else if (result == ProtocolResult::RES_BAD_VARIABLE)
        Report(task, FormatResourceString(45288, device.GetInternalName(), device.GetFirmwareVersion(), name));
    else
        Report(task, FormatResourceString(45348, CoProtocol::GetResultText(result)));
    return false;
}
