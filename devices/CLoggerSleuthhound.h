// The device search: probes every serial port at once, one worker each, and collects the loggers that answer.
#pragma once

#include "foundation/CLoggable.h"
#include "foundation/CVThread.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDetectedDevice;

// The caller starts the search through the CVThread base and waits until its thread has ended (IsAlive),
// then reads Devices, HasErrors and GetErrorText; nothing may be read while it runs. There is no cancel: the
// search ends when every worker has ended. At the search limit the workers are asked to stop and the search
// still waits for each of them, so no worker outlives a run. Log section "CLoggerSleuthhound".
class CLoggerSleuthhound : public CVThread, public CLoggable
{
public:
    // Fills the list of port names to probe, in order.
    using PortLister = std::function<void(std::vector<std::wstring>& ports)>;

    static constexpr std::chrono::milliseconds kDefaultSearchLimit{60000};
    static constexpr std::chrono::milliseconds kPollInterval{100};

    CLoggerSleuthhound();
    // Waits for a running search, then deletes the detected loggers.
    ~CLoggerSleuthhound() override;

    // EnumComPorts by default.
    void SetPortLister(PortLister lister);
    // How long the workers may run before they are asked to stop (tests shorten it).
    void SetSearchLimit(std::chrono::milliseconds limit) { m_searchLimit = limit; }
    // Handed to every worker (see CLoggerSleuthhoundThread::SetAnswerPause).
    void SetAnswerPause(std::chrono::milliseconds pause) { m_answerPause = pause; }

    // The loggers of the last run, in port order; owned by the search.
    const std::vector<std::unique_ptr<CDetectedDevice>>& GetDevices() const { return m_devices; }
    std::size_t GetDeviceCount() const { return m_devices.size(); }
    const CDetectedDevice& GetDevice(std::size_t index) const { return *m_devices.at(index); }
    void ClearDevices();
    bool HasErrors() const { return m_hasErrors; }
    // One line "<port>: <error>\n" per failing port.
    std::wstring GetErrorText() const { return m_errorText; }

protected:
    void Run(void* parameter) override;

private:
    bool m_hasErrors = false;
    std::wstring m_errorText;
    std::vector<std::unique_ptr<CDetectedDevice>> m_devices;
    PortLister m_portLister;
    std::chrono::milliseconds m_searchLimit = kDefaultSearchLimit;
    std::chrono::milliseconds m_answerPause;
};
