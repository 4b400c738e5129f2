// The search's run: one worker per port, all started at once, the time limit, and the loggers the workers found.
#include "devices/CLoggerSleuthhound.h"

#include "comm/EnumComPorts.h"
#include "devices/CDetectedDevice.h"
#include "devices/CLoggerSleuthhoundThread.h"
#include "foundation/ResourceStrings.h"

#include <thread>

namespace {

constexpr int kInfo = 1;

constexpr std::uint32_t IDS_SEARCH_STARTED = 45071;
constexpr std::uint32_t IDS_SEARCH_TIMEOUT = 45072;
constexpr std::uint32_t IDS_SEARCH_COMPLETED = 45073;

}

CLoggerSleuthhound::CLoggerSleuthhound()
    : m_portLister(EnumComPorts)
    , m_answerPause(CLoggerSleuthhoundThread::kDefaultAnswerPause)
{
    ConfigureLog(L"CLoggerSleuthhound");
}

CLoggerSleuthhound::~CLoggerSleuthhound()
{
    StopAndWait();
    ClearDevices();
}

void CLoggerSleuthhound::SetPortLister(PortLister lister)
{
    m_portLister = lister ? std::move(lister) : PortLister(EnumComPorts);
}

void CLoggerSleuthhound::ClearDevices()
{
    m_devices.clear();
}

void CLoggerSleuthhound::Run(void*)
{
    ClearDevices();
    m_hasErrors = false;
    LogBoth(kInfo, LoadResourceString(IDS_SEARCH_STARTED));
    const auto start = std::chrono::steady_clock::now();

    std::vector<std::wstring> ports;
    m_portLister(ports);

    // A worker is made per port and started at once, so all ports are probed together.
    struct Worker {
        std::unique_ptr<CLoggerSleuthhoundThread> thread;
        bool stoppedByLimit = false;
    };
    std::vector<Worker> workers;
    workers.reserve(ports.size());
    for (const std::wstring& port : ports) {
        auto thread = std::make_unique<CLoggerSleuthhoundThread>(port);
        thread->SetSharedLogger(GetSharedLogger());
        thread->SetAnswerPause(m_answerPause);
        thread->Start();
        workers.push_back({std::move(thread), false});
    }

    // The limit only asks the workers to stop; every one is waited for, so none outlives the search.
    bool limitReached = false;
    for (;;) {
        if (!limitReached && std::chrono::steady_clock::now() - start > m_searchLimit) {
            LogBoth(kInfo, LoadResourceString(IDS_SEARCH_TIMEOUT));
            limitReached = true;
        }
        bool anyAlive = false;
        for (Worker& worker : workers) {
            if (!worker.thread->IsAlive())
                continue;
            anyAlive = true;
            if (limitReached && worker.thread->IsRunning()) {
                worker.thread->RequestStop();
                worker.stoppedByLimit = true;
            }
        }
        if (!anyAlive)
            break;
        std::this_thread::sleep_for(kPollInterval);
    }

    m_errorText.clear();
    for (Worker& worker : workers) {
        CLoggerSleuthhoundThread& thread = *worker.thread;
        // Join, so that everything the worker wrote is seen here.
        thread.StopAndWait();
        std::wstring error;
        if (thread.HasError())
            error = thread.GetErrorText();
        else if (thread.GetDevice() == nullptr && worker.stoppedByLimit)
            error = LoadResourceString(IDS_SEARCH_TIMEOUT);    // the port was not searched to its end
        if (!error.empty()) {
            m_errorText += thread.GetPortName() + L": " + error + L"\n";
            m_hasErrors = true;
        } else if (const CDetectedDevice* device = thread.GetDevice()) {
            m_devices.push_back(std::make_unique<CDetectedDevice>(*device));
        }
    }
    workers.clear();
    LogBoth(kInfo, LoadResourceString(IDS_SEARCH_COMPLETED));
}
