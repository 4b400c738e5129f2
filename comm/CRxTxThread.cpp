// The I/O thread of one open buffered serial port.
#include "comm/CRxTxThread.h"

#include "comm/CSerialException.h"
#include "comm/CoSerialPort.h"
#include "foundation/CThreadCrashGuard.h"
#include "foundation/Utf8.h"

#include <exception>

// The port is handed to CoThread, and Run later gets it back through GetPort.
CRxTxThread::CRxTxThread(CoSerialPort& port) : CoThread(port)
{
}

CRxTxThread::~CRxTxThread()
{
    // The stop request comes before Join, so the loop in Run, which checks IsStopRequested, can
    // end and Join can return.
    Stop();
    Join();
}

std::uint32_t CRxTxThread::Run()
{
    CThreadCrashGuard guard(L"Thread for data exchange via \u0421\u041E\u041C port (CRxTxThread)");
    SetPriority(15);
    CoSerialPort& port = GetPort();
    try {
        while (!IsStopRequested()) {
            // Drain what the driver holds before waiting again.
            if (port.CSerialPort::GetRxCount() > 0) {
                // The qualified count above asks the driver directly, past any override in
                // CoSerialPort. The loop comes back here until that count is 0, so the wait below
                // starts only when nothing is pending.
                port.OnRxChar();
                continue;
            }
            // Input needs no handling here: the loop goes round, and the count check above drains
            // it.
            const SerialWaitResult event = port.WaitForEvent(GetWakeFd());
            if (event == SerialWaitResult::HangUp) {
                port.Log(3, port.GetDevicePath() + L" hung up; data exchange via the port stops");
                return 0;
            }
            if (event == SerialWaitResult::WakeUp)
                break;
        }
        // Reached only after a wake-up or a stop request. A hang-up returns before this line, and
        // an exception skips it.
        port.SetRTS();
    } catch (const CSerialException& error) {
        port.Log(3, error.GetErrorMessage());
    } catch (const std::exception& error) {
        port.Log(3, Utf8ToWide(error.what()));
    }
    return 0;
}
