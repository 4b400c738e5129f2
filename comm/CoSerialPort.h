// A serial port with receive and transmit rings, RTS switching and echo removal for two-wire lines.
#pragma once

#include "comm/CByteRing.h"
#include "comm/CSerialPort.h"
#include "foundation/CLoggable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CRxTxThread;

// Owned by one worker thread, which opens, closes, queues (PutTx), transmits (WaitTxReady) and reads
// (GetRx); the port's own I/O thread fills the Rx ring and matches the echo of what was sent, and so does the
// worker when it counts what waits while the echo is awaited (GetRxWaiting). The reader sees received bytes only
// once every queued byte was sent and its echo came back (or the echo was found missing or wrong, as on a line
// without echo). Log section "CoSerialPort".
class CoSerialPort : public CSerialPort, public CLoggable
{
public:
    using RxRing = CByteRing<10240>;
    using TxRing = CByteRing<1024>;

    // Line settings 9600 bit/s, no parity, 8 data bits, one stop bit, no flow control; nothing opened.
    CoSerialPort();
    CoSerialPort(const std::wstring& portName, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                 SerialStopBits stopBits, SerialFlowControl flowControl);
    // Stops the I/O thread, then closes the port.
    ~CoSerialPort() override;

    // Store the port and the settings, open (a failure throws the CSerialException to the caller and
    // starts nothing), raise RTS and start the I/O thread.
    virtual void OpenByNumber(int portNumber, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                              SerialStopBits stopBits, SerialFlowControl flowControl);
    virtual void OpenByName(const std::wstring& portName, std::uint32_t baud, SerialParity parity,
                            std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl);
    // Opens again with the stored name (preferred) or number and settings; does nothing with neither.
    void Reopen();
    void SetLineSettings(std::uint32_t baud, SerialParity parity, std::uint8_t dataBits, SerialStopBits stopBits,
                         SerialFlowControl flowControl);
    // Stops the I/O thread, then closes the device and empties both rings: a closed port has nothing to read
    // and counts nothing.
    void Close() override;
    // Open with a running I/O thread. An open port whose thread has ended (hang-up, port error) is closed
    // here and reported inactive.
    virtual bool IsActive();
    // For messages: the device path of the stored name or number; "COM" when there is neither.
    std::wstring GetPortName() const;

    void SetRTS() override;
    // Pauses 5 ms after dropping the line.
    void ClearRTS() override;

    // Bytes waiting in the Tx ring.
    std::uint32_t GetTxCount() override;
    // Bytes readable from the Rx ring; 0 while sent bytes still wait for their echo.
    std::uint32_t GetRxCount() override;
    // GetRxCount and the bytes the driver holds that the I/O thread has not moved to the ring yet. While sent bytes
    // still wait for their echo, the caller first moves what the driver holds to the ring itself and matches the
    // echo, as a late I/O thread would: bytes that cannot be the echo (more than it, or differing from it) then
    // count, the echo never does, and bytes that may still be the echo count 0. A failed count or read of the
    // driver's throws CSerialException.
    std::uint32_t GetRxWaiting();

    // Queues bytes for transmission, at most what the Tx ring has room for (1023 when empty); returns how
    // many were queued. Nothing is sent here.
    std::uint32_t PutTx(const std::uint8_t* bytes, std::uint32_t count);
    // Waits for the echo of what was sent (bounded), then up to 180 ms for `count` bytes; copies what is
    // readable, at most `count`, and returns how many.
    std::uint32_t GetRx(std::uint8_t* buffer, std::uint32_t count);
    // Drop queued or received bytes, in the driver and in the ring, and forget the echo state. A failed
    // purge (the port is closed or broken) throws CSerialException and leaves the ring as it was.
    void ClearTx();
    void ClearRx();
    // Sends what is queued, then waits up to `limitMs` for the echo to come back (RTS raised again);
    // raises RTS itself when it did not. A failed write throws CSerialException.
    void WaitTxReady(std::uint32_t limitMs);

    // I/O thread: reads what the driver holds into the Rx ring. A failed read throws CSerialException.
    virtual void OnRxChar();
    // Puts received bytes into the Rx ring (the excess over its free space is dropped and logged), then
    // matches the echo.
    virtual void OnRxData(const std::uint8_t* bytes, std::uint32_t count);
    // Writes every queued byte, dropping RTS first. A failed write throws CSerialException.
    virtual void DoTxEmpty();

protected:
    void OnUnsupportedCall(const char* call) override;

private:
    // After a successful open: RTS up and the I/O thread running.
    void StartAfterOpen();
    void StartThread();
    void StopThread();
    // Reads up to `available` bytes from the driver into the Rx ring (OnRxData). The caller holds m_handOverLock.
    void MoveFromDriver(std::uint32_t available);
    void CheckEcho(std::uint32_t putCount, std::uint32_t receivedCount, const std::uint8_t* bytes);
    bool IsTransmissionDone() const;
    void LogEchoLine(const std::wstring& text);
    std::wstring EchoIndexes() const;

    std::unique_ptr<CRxTxThread> m_thread;
    RxRing m_rx;
    TxRing m_tx;
    std::array<std::uint8_t, RxRing::kCapacity> m_readBuffer{};
    // One move from the driver to the ring at a time (the I/O thread's, or a late reader's), so the ring keeps the
    // line's order; guards m_readBuffer. GetRxWaiting holds it while it counts, so no bytes are in the middle of a
    // move then. Taken before the Rx and Tx locks.
    std::mutex m_handOverLock;
    // Lock order: Rx before Tx.
    mutable std::recursive_mutex m_rxLock;
    mutable std::recursive_mutex m_txLock;
    // Rx index of the next received byte to compare with sent data; Tx index of the next sent byte whose
    // echo is awaited. Bytes from m_echoTx to the Tx First have been written and wait for their echo.
    int m_echoRx = 0;
    int m_echoTx = 0;
    // Zero bytes at the Rx First are line noise until something else arrives: after the rings were cleared or
    // the echo was matched. From the first other byte on they are data.
    bool m_zerosAreNoise = true;
    std::wstring m_portName;
    int m_portNumber = 0;
    std::uint32_t m_baud = 9600;
    SerialParity m_parity = SerialParity::None;
    std::uint8_t m_dataBits = 8;
    SerialStopBits m_stopBits = SerialStopBits::One;
    SerialFlowControl m_flowControl = SerialFlowControl::None;
    std::atomic<bool> m_rtsRaised{false};
};
