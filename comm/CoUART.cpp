// The connection over a serial port.
#include "comm/CoUART.h"

#include "comm/CSerialException.h"
#include "comm/CoSerialPort.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>

namespace {

constexpr int kInfo = 1;
constexpr int kError = 3;
constexpr std::size_t kMaxExceptionText = 255;

// The cut replies on the lines of the process, by the port's device path, timed by the steady clock as the line
// itself runs: a mark whose limit has passed is gone. Any thread.
class CCutReplies
{
public:
    // A function-local static is built once, on first use, and initialised safely even when
    // threads race. Every CoUART that serves the same port name therefore shares one mark, even
    // when each has a port object of its own.
    static CCutReplies& Process()
    {
        static CCutReplies marks;
        return marks;
    }

    // The new mark is combined by CoConnection::Merge with what is left of the previous one,
    // counted at the same instant. The result is then stored with that instant as its new start.
    void Mark(const std::wstring& port, const CoConnection::CutReply& rest)
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        m_marks[port] = {CoConnection::Merge(Left(port, now), rest), now};
    }

    // The entry is erased whether or not it has expired, so a mark is taken at most once. A mark
    // whose limit has passed gives nullopt.
    std::optional<CoConnection::CutReply> Take(const std::wstring& port)
    {
        std::lock_guard lock(m_mutex);
        const std::optional<CoConnection::CutReply> rest = Left(port, std::chrono::steady_clock::now());
        m_marks.erase(port);
        return rest;
    }

private:
    // The mark as it was stored and the instant it was stored; Left counts the time that has
    // passed from `at`.
    struct Noted {
        CoConnection::CutReply rest;
        std::chrono::steady_clock::time_point at;
    };

    // What is left of the port's mark at `now`, its times counted from then.
    std::optional<CoConnection::CutReply> Left(const std::wstring& port, std::chrono::steady_clock::time_point now) const
    {
        const auto noted = m_marks.find(port);
        if (noted == m_marks.end())
            return std::nullopt;
        // Example: a mark with beginWithinMs 300 and limitMs 1000, stored 400 ms ago, gives
        // beginWithinMs 0 and limitMs 600. From 1000 ms on, it is gone.
        const auto sinceMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - noted->second.at).count();
        const CoConnection::CutReply& rest = noted->second.rest;
        if (sinceMs >= std::int64_t{rest.limitMs})
            return std::nullopt;
        // A negative difference is clamped to 0 before the narrowing cast to uint32_t.
        const auto since = static_cast<std::uint32_t>(std::max<std::int64_t>(sinceMs, 0));
        // The min keeps the unsigned subtraction from wrapping when more time has passed than
        // beginWithinMs allowed.
        return CoConnection::CutReply{rest.beginWithinMs - std::min(rest.beginWithinMs, since), rest.limitMs - since};
    }

    // Guards m_marks; Left runs only while Mark or Take holds it.
    std::mutex m_mutex;
    std::map<std::wstring, Noted> m_marks;
};

}

CoUART::CoUART()
{
    ConfigureLog(L"CoUART");
}

CoUART::~CoUART()
{
    if (m_port != nullptr)
        Close();
}

void CoUART::AttachPort(CoSerialPort* port)
{
    // The previous port is closed before the swap. m_reopened is cleared so the restore notice of
    // the old port does not show up for the new one.
    Close();
    m_port = port;
    m_reopened = false;
}

CoSerialPort* CoUART::GetPort()
{
    return m_port;
}

bool CoUART::IsOpen(bool tryOpen)
{
    if (m_port == nullptr)
        return false;
    // A reopen happens only when the caller asks for one, the port is down and IsReopenDue allows
    // it. Every error is logged and swallowed, so IsOpen never throws.
    if (tryOpen && !m_port->IsActive() && IsReopenDue()) {
        try {
            m_port->Reopen();
        } catch (const CSerialException& error) {
            Log(kError, error.GetErrorMessage());
        } catch (const std::exception& error) {
            Log(kError, Utf8ToWide(error.what()).substr(0, kMaxExceptionText));
        } catch (...) {
            Log(kError, L"Unknown error occurred while opening СОМ port (CoUART::IsOpen)");
        }
        // The attempt is stamped whether it worked or not, so a failed reopen waits a full
        // interval before the next one.
        StampOpenAttempt();
        // Once set, the flag stays set through later attempts until OnExchangeSucceeded clears it.
        m_reopened = m_reopened || m_port->IsActive();
    }
    return m_port->IsActive();
}

void CoUART::OnExchangeSucceeded()
{
    // Only the first successful exchange after a reopen is reported; later calls return here.
    if (!m_reopened || m_port == nullptr)
        return;
    m_reopened = false;
    LogBoth(kInfo, L"Data exchange via port " + m_port->GetPortName() + L" was restored");
}

std::uint32_t CoUART::GetTransmitTimeMs(std::uint32_t byteCount)
{
    return m_port != nullptr ? m_port->GetTransmitTime(byteCount) : 0;
}

void CoUART::MarkCutReply(const CutReply& rest)
{
    // Without a port, the mark stays with this connection. With a port, it goes into the
    // process-wide table under the port's name.
    if (m_port == nullptr)
        CoConnection::MarkCutReply(rest);
    else
        CCutReplies::Process().Mark(m_port->GetPortName(), rest);
}

std::optional<CoConnection::CutReply> CoUART::TakeCutReply()
{
    return m_port == nullptr ? CoConnection::TakeCutReply() : CCutReplies::Process().Take(m_port->GetPortName());
}

void CoUART::Close()
{
    if (m_port != nullptr && m_port->IsActive())
        m_port->Close();
}

template <typename Use>
bool CoUART::UseOpenPort(const wchar_t* operation, Use use)
{
    // No port gives false with nothing logged; a port that cannot be opened is logged under
    // `operation`.
    if (m_port == nullptr)
        return false;
    if (!IsOpen(true)) {
        LogNotOpen(operation);
        return false;
    }
    try {
        use(*m_port);
    } catch (const CSerialException& error) {
        OnPortError(error);
        return false;
    }
    return true;
}

void CoUART::OnPortError(const CSerialException& error)
{
    Log(kError, error.GetErrorMessage());
    // The error goes to this log, and the interruption goes to the shared log too. Closing lets a
    // later IsOpen(true) reopen the port once the interval has passed. Callers make sure m_port is
    // not null.
    LogShared(kError, L"Data exchange via port " + m_port->GetPortName() + L" was interrupted");
    Close();
}

void CoUART::LogNotOpen(const wchar_t* operation)
{
    Log(kError, std::wstring(L"CoUART::") + operation + L": port is't open");
}

void CoUART::TraceBytes(const wchar_t* mark, const std::uint8_t* bytes, std::uint32_t count)
{
    // Formatting is skipped unless the logger's minimum level is 0. Example: bytes 0x01 and 0xAB
    // with mark "+" give "+01+AB".
    if (GetLogger().GetMinLevel() > 0)
        return;
    std::wstring text;
    // Room for two hex digits and the terminator.
    wchar_t hex[4];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::swprintf(hex, std::size(hex), L"%02X", bytes[i]);
        text += mark;
        text += hex;
    }
    GetLogger().ContinueDebug(text);
}

std::uint32_t CoUART::Read(std::uint8_t* buffer, std::uint32_t count)
{
    std::uint32_t read = 0;
    // When `use` throws, `read` stays 0 and nothing is traced.
    if (!UseOpenPort(L"Read", [&](CoSerialPort& port) { read = port.GetRx(buffer, count); }))
        return 0;
    if (read > 0)
        TraceBytes(L"+", buffer, read);
    return read;
}

std::uint32_t CoUART::Write(const std::uint8_t* bytes, std::uint32_t count)
{
    std::uint32_t queued = 0;
    // Only the bytes PutTx accepted are traced, not the whole request.
    if (!UseOpenPort(L"Write", [&](CoSerialPort& port) { queued = port.PutTx(bytes, count); }))
        return 0;
    if (queued > 0)
        TraceBytes(L"-", bytes, queued);
    return queued;
}

std::uint32_t CoUART::GetRxCount()
{
    // A port lost meanwhile is closed here, and what it held is gone with it.
    return m_port != nullptr && m_port->IsActive() ? m_port->GetRxCount() : 0;
}

std::uint32_t CoUART::GetRxWaiting()
{
    // Does not open the port, unlike Read and Write.
    if (m_port == nullptr || !m_port->IsActive())
        return 0;
    try {
        return m_port->GetRxWaiting();
    } catch (const CSerialException& error) {
        OnPortError(error);
        return 0;
    }
}

std::uint32_t CoUART::GetTxCount()
{
    return m_port != nullptr ? m_port->GetTxCount() : 0;
}

void CoUART::ClearRxBuff()
{
    UseOpenPort(L"ClearRxBuff", [](CoSerialPort& port) { port.ClearRx(); });
}

void CoUART::ClearTxBuff()
{
    UseOpenPort(L"ClearTxBuff", [](CoSerialPort& port) { port.ClearTx(); });
}

void CoUART::WaitTxReady(std::uint32_t limitMs)
{
    if (m_port == nullptr)
        return;
    try {
        m_port->WaitTxReady(limitMs);
    } catch (const CSerialException& error) {
        OnPortError(error);
    }
}

std::int8_t CoUART::WaitRx(std::uint32_t timeoutMs)
{
    return PollRx(timeoutMs);
}
