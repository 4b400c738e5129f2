// The buffered serial port: rings, RTS switching around a transmission, echo removal.
#include "comm/CoSerialPort.h"

#include "comm/CRxTxThread.h"
#include "comm/CSerialException.h"
#include "foundation/HexConversion.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::wstring Number(int value)
{
    return std::to_wstring(value);
}

}  // namespace

CoSerialPort::CoSerialPort()
{
    ConfigureLog(L"CoSerialPort");
}

CoSerialPort::CoSerialPort(const std::wstring& portName, std::uint32_t baud, SerialParity parity,
                           std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl)
    : CoSerialPort()
{
    m_portName = portName;
    SetLineSettings(baud, parity, dataBits, stopBits, flowControl);
}

CoSerialPort::~CoSerialPort()
{
    StopThread();
    CSerialPort::Close();
}

void CoSerialPort::SetLineSettings(std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                                   SerialStopBits stopBits, SerialFlowControl flowControl)
{
    m_baud = baud;
    m_parity = parity;
    m_dataBits = dataBits;
    m_stopBits = stopBits;
    m_flowControl = flowControl;
}

void CoSerialPort::OpenByNumber(int portNumber, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                                SerialStopBits stopBits, SerialFlowControl flowControl)
{
    m_portNumber = portNumber;
    SetLineSettings(baud, parity, dataBits, stopBits, flowControl);
    CSerialPort::Open(portNumber, baud, parity, dataBits, stopBits, flowControl);
    StartAfterOpen();
}

void CoSerialPort::OpenByName(const std::wstring& portName, std::uint32_t baud, SerialParity parity,
                              std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl)
{
    m_portName = portName;
    SetLineSettings(baud, parity, dataBits, stopBits, flowControl);
    CSerialPort::Open(portName, baud, parity, dataBits, stopBits, flowControl);
    StartAfterOpen();
}

void CoSerialPort::StartAfterOpen()
{
    if (!IsOpen())
        return;
    SetRTS();
    StartThread();
}

void CoSerialPort::Reopen()
{
    if (!m_portName.empty())
        OpenByName(m_portName, m_baud, m_parity, m_dataBits, m_stopBits, m_flowControl);
    else if (m_portNumber != 0)
        OpenByNumber(m_portNumber, m_baud, m_parity, m_dataBits, m_stopBits, m_flowControl);
}

void CoSerialPort::Close()
{
    StopThread();
    CSerialPort::Close();
    // What a closed port held belongs to an exchange that is over: nothing is read or counted from it.
    std::lock_guard rxLock(m_rxLock);
    std::lock_guard txLock(m_txLock);
    m_rx.first = m_rx.last;
    m_tx.first = m_tx.last;
    m_echoRx = m_rx.first;
    m_zerosAreNoise = true;
    m_echoTx = m_tx.first;
}

bool CoSerialPort::IsActive()
{
    if (!IsOpen())
        return false;
    if (m_thread && m_thread->IsRunning())
        return true;
    Close();
    return false;
}

std::wstring CoSerialPort::GetPortName() const
{
    if (!m_portName.empty())
        return DevicePathOfName(m_portName);
    if (m_portNumber != 0)
        return DevicePathOfNumber(m_portNumber);
    return L"COM";
}

void CoSerialPort::StartThread()
{
    m_thread = std::make_unique<CRxTxThread>(*this);
    m_thread->Resume();
}

void CoSerialPort::StopThread()
{
    // The thread's destructor stops it and waits for its end.
    m_thread.reset();
}

void CoSerialPort::SetRTS()
{
    CSerialPort::SetRTS();
    m_rtsRaised = true;
}

void CoSerialPort::ClearRTS()
{
    CSerialPort::ClearRTS();
    // Give the line driver time to turn around before the first bit goes out.
    std::this_thread::sleep_for(5ms);
    m_rtsRaised = false;
}

void CoSerialPort::OnUnsupportedCall(const char* call)
{
    Log(2, GetDevicePath() + L" has no modem lines (" + std::wstring(call, call + std::char_traits<char>::length(call)) +
               L" is not supported); modem-line calls are ignored");
}

std::uint32_t CoSerialPort::GetTxCount()
{
    std::lock_guard lock(m_txLock);
    return static_cast<std::uint32_t>(m_tx.Count());
}

bool CoSerialPort::IsTransmissionDone() const
{
    std::lock_guard lock(m_txLock);
    return m_tx.first == m_tx.last && m_echoTx == m_tx.last;
}

std::uint32_t CoSerialPort::GetRxCount()
{
    if (!IsTransmissionDone())
        return 0;
    std::lock_guard lock(m_rxLock);
    return static_cast<std::uint32_t>(m_rx.Count());
}

std::uint32_t CoSerialPort::GetRxWaiting()
{
    // Bytes the I/O thread has read from the driver and not yet put into the ring are in neither count: a move under
    // way is waited for, and none starts while the count is taken.
    std::lock_guard handOver(m_handOverLock);
    // On a line without echo the reply ends the wait for the echo only once the echo check has seen it, which the
    // I/O thread of a frozen program has not done yet: the reader does it.
    if (!IsTransmissionDone())
        MoveFromDriver(CSerialPort::GetRxCount());
    if (!IsTransmissionDone())
        return 0;
    const std::uint32_t inDriver = CSerialPort::GetRxCount();
    std::lock_guard lock(m_rxLock);
    return static_cast<std::uint32_t>(m_rx.Count()) + inDriver;
}

std::uint32_t CoSerialPort::PutTx(const std::uint8_t* bytes, std::uint32_t count)
{
    std::uint32_t queued = 0;
    while (queued < count) {
        std::lock_guard lock(m_txLock);
        const int wanted = static_cast<int>(std::min<std::uint32_t>(count - queued, m_tx.Free()));
        if (wanted == 0)
            break;  // full: the caller learns from the count how much was queued
        const int piece = m_tx.PieceAtLast(wanted);
        m_tx.PutPiece(bytes + queued, piece);
        queued += static_cast<std::uint32_t>(piece);
    }
    return queued;
}

std::uint32_t CoSerialPort::GetRx(std::uint8_t* buffer, std::uint32_t count)
{
    // Wait for the echo of what was sent. After five pauses it is enough that every queued byte went out,
    // echoed or not; bytes that were never handed to the port end the wait after the longest write time.
    const std::uint32_t pauseLimit = 5 + (GetTransmitTime(TxRing::kCapacity - 1) + 500) / 25;
    for (std::uint32_t pauses = 0;; ++pauses) {
        {
            std::lock_guard lock(m_txLock);
            if (m_echoTx == m_tx.last || (pauses >= 5 && m_tx.first == m_tx.last))
                break;
        }
        if (pauses >= pauseLimit)
            break;
        std::this_thread::sleep_for(25ms);
    }
    for (int pause = 0; pause < 6 && GetRxCount() < count; ++pause)
        std::this_thread::sleep_for(30ms);

    std::uint32_t readable = std::min(GetRxCount(), count);
    std::lock_guard lock(m_rxLock);
    // The I/O thread may have dropped leading zeros since the count was taken; under the lock the ring
    // only shrinks by what is copied here.
    readable = std::min(readable, static_cast<std::uint32_t>(m_rx.Count()));
    std::uint32_t copied = 0;
    while (copied < readable) {
        const int piece = m_rx.PieceAtFirst(static_cast<int>(readable - copied));
        m_rx.TakePiece(buffer + copied, piece);
        copied += static_cast<std::uint32_t>(piece);
    }
    return copied;
}

void CoSerialPort::ClearTx()
{
    PurgeTx();
    std::lock_guard rxLock(m_rxLock);
    std::lock_guard txLock(m_txLock);
    m_tx.first = m_tx.last;
    m_echoTx = m_tx.first;
    m_echoRx = m_rx.first;
    m_zerosAreNoise = true;
}

void CoSerialPort::ClearRx()
{
    PurgeRx();
    std::lock_guard lock(m_rxLock);
    m_rx.first = m_rx.last;
    m_echoRx = m_rx.first;
    m_zerosAreNoise = true;
}

void CoSerialPort::WaitTxReady(std::uint32_t limitMs)
{
    const auto start = std::chrono::steady_clock::now();
    if (GetTxCount() > 0)
        DoTxEmpty();
    EndLine(0);
    Log(0, L"<TxReady>", false);
    while (!m_rtsRaised && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs))
        std::this_thread::sleep_for(15ms);
    if (m_rtsRaised)
        return;
    SetRTS();
    EndLine(0);
    Log(0, L"<SetRTS>", false);
}

void CoSerialPort::DoTxEmpty()
{
    std::lock_guard lock(m_txLock);
    if (m_tx.IsEmpty())
        return;
    if (m_rtsRaised)
        ClearRTS();
    while (!m_tx.IsEmpty()) {
        const int piece = m_tx.PieceAtFirst(m_tx.Count());
        Write(m_tx.data.data() + m_tx.first, static_cast<std::uint32_t>(piece));
        // A piece that did not go out in its time is not retried: the echo check reports it.
        m_tx.first = TxRing::Advance(m_tx.first, piece);
    }
}

void CoSerialPort::OnRxChar()
{
    std::lock_guard handOver(m_handOverLock);
    std::uint32_t available = 0;
    try {
        available = CSerialPort::GetRxCount();
    } catch (const CSerialException&) {
        available = 0;
    }
    MoveFromDriver(available);
}

void CoSerialPort::MoveFromDriver(std::uint32_t available)
{
    available = std::min<std::uint32_t>(available, RxRing::kCapacity);
    if (available == 0)
        return;
    std::uint32_t received = 0;
    try {
        received = Read(m_readBuffer.data(), available);
    } catch (const CSerialException&) {
        Log(3, L"Failed in call to ReadFile");
        throw;
    }
    if (received == 0) {
        Log(3, L"No match event");
        return;
    }
    OnRxData(m_readBuffer.data(), received);
}

void CoSerialPort::OnRxData(const std::uint8_t* bytes, std::uint32_t count)
{
    if (count == 0)
        return;
    std::uint32_t taken = 0;
    {
        std::lock_guard lock(m_rxLock);
        taken = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(m_rx.Free()));
    }
    for (std::uint32_t put = 0; put < taken;) {
        std::lock_guard lock(m_rxLock);
        const int piece = m_rx.PieceAtLast(static_cast<int>(taken - put));
        m_rx.PutPiece(bytes + put, piece);
        put += static_cast<std::uint32_t>(piece);
    }
    if (taken < count) {
        Log(3, L"Dummy read. Can read " + Number(static_cast<int>(taken)) + L". comeing " +
                   Number(static_cast<int>(count)) + L" . data: " +
                   BytesToHexString(std::span<const std::uint8_t>(bytes, count), 0, count));
    }
    CheckEcho(taken, count, bytes);
}

std::wstring CoSerialPort::EchoIndexes() const
{
    return L"EchoRx = " + Number(m_echoRx) + L", RxFirst = " + Number(m_rx.first) + L", RxLast = " +
           Number(m_rx.last) + L", EchoTx = " + Number(m_echoTx) + L", TxFirst = " + Number(m_tx.first) +
           L", TxLast = " + Number(m_tx.last);
}

void CoSerialPort::LogEchoLine(const std::wstring& text)
{
    EndLine(1);
    Log(1, text, true);
    BeginLine(1);
}

void CoSerialPort::CheckEcho(std::uint32_t putCount, std::uint32_t receivedCount, const std::uint8_t* bytes)
{
    std::lock_guard rxLock(m_rxLock);
    std::lock_guard txLock(m_txLock);

    // Zero bytes ahead of the echo or the reply are line noise (a driver turning around): drop them. Zeros that
    // come after another byte are the reply's own, wherever the reader stands.
    while (m_zerosAreNoise && m_echoRx == m_rx.first && !m_rx.IsEmpty() && m_rx.data[m_rx.first] == 0) {
        m_echoRx = RxRing::Advance(m_echoRx, 1);
        m_rx.first = RxRing::Advance(m_rx.first, 1);
        Continue(1, L"+[0]", false);
    }
    if (!m_rx.IsEmpty())
        m_zerosAreNoise = false;

    const auto nextBytesMatch = [this] {
        return m_echoTx != m_tx.first && m_echoRx != m_rx.last && m_rx.data[m_echoRx] == m_tx.data[m_echoTx];
    };
    if (nextBytesMatch()) {
        do {
            m_echoRx = RxRing::Advance(m_echoRx, 1);
            m_echoTx = TxRing::Advance(m_echoTx, 1);
        } while (nextBytesMatch());

        if (m_echoTx != m_tx.first) {
            // Not everything sent has come back. A differing byte ends the echo; else it is still coming.
            if (m_echoRx != m_rx.last) {
                SetRTS();
                LogEchoLine(L"<echo - err1>  (" + EchoIndexes() + L") ");
                m_echoTx = m_tx.first;
                m_echoRx = RxRing::Advance(m_rx.first, -1);
            }
        } else if (m_echoTx == m_tx.last) {
            const bool inFilledPart = m_rx.last > m_rx.first
                                          ? m_rx.first <= m_echoRx && m_echoRx <= m_rx.last
                                          : m_echoRx >= m_rx.first || m_echoRx <= m_rx.last;
            if (inFilledPart) {
                SetRTS();
                LogEchoLine(L"<echo - ok> ");
                m_rx.first = m_echoRx;
                m_zerosAreNoise = true;
            } else {
                LogEchoLine(L"<echo - buffer error>  (EchoRx = " + Number(m_echoRx) + L", RxFirst = " +
                            Number(m_rx.first) + L", RxLast = " + Number(m_rx.last) + L") ");
            }
        }
        return;
    }

    // An echo is awaited but the received data does not begin with it. Nothing left to compare (the new
    // bytes were all leading zeros) does not contradict the echo.
    if (m_echoTx != m_tx.last && m_echoRx != m_rx.last) {
        SetRTS();
        LogEchoLine(L"<echo - err2>  (Cnt " + Number(static_cast<int>(putCount)) + L". nCnt " +
                    Number(static_cast<int>(receivedCount)) + L". Data: " +
                    BytesToHexString(std::span<const std::uint8_t>(bytes, receivedCount), 0, receivedCount) +
                    L"; " + EchoIndexes() + L") ");
        m_echoTx = m_tx.first;
    }
}
