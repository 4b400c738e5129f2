// The worker of the channel-calibration dialog that reads the logger's measured ADC code about once a second.
#pragma once

#include "devices/CExchangeTask.h"
#include "devices/CWorkerEnd.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDetectedDevice;

// Each poll runs one ADC-code task on an exchange tool of its own (with the program log) and waits for the
// tool's worker; it never shows a box and never touches a widget. Results reach the owner's thread by queued
// signals carrying the run's number, so the owner can drop a result of a run it has already stopped. Between
// polls the worker waits on a condition variable that a stop wakes at once. Start and Stop belong to the owner's
// (user-interface) thread.
class CAdcCodePoller : public QObject
{
    Q_OBJECT

public:
    explicit CAdcCodePoller(CDetectedDevice* device, QObject* parent = nullptr);
    // Stops the worker and joins it without an event loop: a poll needs nothing of the owner's thread.
    ~CAdcCodePoller() override;

    // Starts a run (number returned) that polls at once and then once a second, or, when `poll` is false,
    // polls nothing until stopped. A run still going is stopped first.
    std::uint32_t Start(bool poll);
    // Asks the worker to stop and wakes it, without waiting.
    void RequestStop();
    // Asks the worker to stop and waits for its end in the user interface's modal wait (no spinning); the wait
    // ends once a poll in progress has ended. Returns at once when no worker runs.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

signals:
    void CodeRead(std::uint32_t run, float code);
    void PollFailed(std::uint32_t run, QString text);

private:
    void Run(std::uint32_t run, bool poll);
    void PollOnce(std::uint32_t run);
    void Join();

    CDetectedDevice* m_device;
    // Kept from poll to poll and queued on each poll's tool; only the worker touches it while a run goes.
    CExchangeTask m_task;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::uint32_t m_run = 0;
    CWorkerEnd m_end;
    std::thread m_thread;
};
