// The connection over a serial port: opening on demand, reopening after a loss, byte traces.
#pragma once

#include "comm/CoConnection.h"

#include <cstdint>
#include <string>

class CSerialException;

// The channel of one worker's stack over an attached CoSerialPort (not owned; it must outlive the
// UART, whose destructor closes it). Opens the port on demand and, after it was lost, at most once
// per reopen interval. No operation throws: a port error is logged, closes the port and reads or
// writes nothing; with a shared logger set, the loss ("interrupted") and the return ("restored") of
// the port also go there. The return is told once an exchange over the reopened port has succeeded, so a
// port that opens but leads nowhere (a logger unplugged or silent) is never reported back. Without an attached
// port every operation does nothing. Log section "CoUART".
class CoUART : public CoConnection
{
public:
    CoUART();
    ~CoUART() override;

    // Closes the port attached before.
    void AttachPort(CoSerialPort* port) override;
    CoSerialPort* GetPort() override;
    // With tryOpen a port that is not active is opened again when the reopen interval has passed
    // since the last attempt (the first attempt is due at once).
    bool IsOpen(bool tryOpen) override;
    void Close() override;
    // Open the port when needed; 0 when it cannot be opened or fails.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t count) override;
    // 0 unless the port is active: a port whose line hung up is closed here.
    std::uint32_t GetRxCount() override;
    // GetRxCount and what the port's driver holds; a failed count is a port error.
    std::uint32_t GetRxWaiting() override;
    std::uint32_t GetTxCount() override;
    void ClearRxBuff() override;
    void ClearTxBuff() override;
    // Does not open the port.
    void WaitTxReady(std::uint32_t limitMs) override;
    // Does not open the port: without an active port it returns 0 at once, and so does a wait whose port is
    // lost meanwhile.
    std::int8_t WaitRx(std::uint32_t timeoutMs) override;
    // Reports the return of a port that was opened again since the last exchange that succeeded.
    void OnExchangeSucceeded() override;
    // At the port's line settings (those of its last open); 0 without a port.
    std::uint32_t GetTransmitTimeMs(std::uint32_t byteCount) override;
    // The mark belongs to the port's line for the whole process: the next request on it may be another worker's,
    // over a port object of its own. Without a port, the connection keeps it for itself.
    void MarkCutReply(const CutReply& rest) override;
    std::optional<CutReply> TakeCutReply() override;

private:
    // Runs `use` on the port, opening it when needed; false when there is no port, when it is not open
    // (logged under `operation`) or when `use` throws a port error (OnPortError).
    template <typename Use>
    bool UseOpenPort(const wchar_t* operation, Use use);
    void OnPortError(const CSerialException& error);
    void LogNotOpen(const wchar_t* operation);
    void TraceBytes(const wchar_t* mark, const std::uint8_t* bytes, std::uint32_t count);

    CoSerialPort* m_port = nullptr;
    // Opened again, and no exchange has succeeded since.
    bool m_reopened = false;
};
