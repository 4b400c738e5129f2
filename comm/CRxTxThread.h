// The I/O thread of one open buffered serial port.
#pragma once

#include "comm/CoThread.h"

#include <cstdint>

// Waits on the port and its wake-up descriptor: received bytes go to CoSerialPort::OnRxChar. Ends on a
// stop request, a hang-up of the line or a port error; raises RTS on a normal end. The port creates it
// suspended, resumes it, and stops and joins it before closing; no other thread touches it.
class CRxTxThread : public CoThread
{
public:
    explicit CRxTxThread(CoSerialPort& port);
    // Stops the thread and waits for its end.
    ~CRxTxThread() override;

protected:
    std::uint32_t Run() override;
};
