// Base of the threads that serve one buffered serial port, with a stop request that wakes them.
#pragma once

#include "foundation/CThread.h"

#include <atomic>

class CoSerialPort;

// Holds the port it serves (not owned) and a wake-up descriptor (an eventfd, owned) that its Run waits
// on beside the port. Created and stopped by the port's owner thread; Run reads the stop request.
class CoThread : public CThread
{
public:
    // Throws std::system_error when no eventfd can be made.
    explicit CoThread(CoSerialPort& port);
    ~CoThread() override;

    // Starts a suspended thread, then asks it to stop and wakes it; it returns from Run soon after.
    void Stop();

protected:
    bool IsStopRequested() const { return m_stopRequested; }
    int GetWakeFd() const { return m_wakeFd; }
    CoSerialPort& GetPort() const { return m_port; }

private:
    CoSerialPort& m_port;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopRequested{false};
};
