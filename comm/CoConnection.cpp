// The data channel's defaults and its reopen interval.
#include "comm/CoConnection.h"

#include <algorithm>
#include <utility>

void CoConnection::AttachPort(CoSerialPort*)
{
}

CoSerialPort* CoConnection::GetPort()
{
    return nullptr;
}

bool CoConnection::IsOpen(bool)
{
    return false;
}

void CoConnection::Close()
{
}

std::uint32_t CoConnection::Read(std::uint8_t*, std::uint32_t)
{
    return 0;
}

std::uint32_t CoConnection::Write(const std::uint8_t*, std::uint32_t)
{
    return 0;
}

std::uint32_t CoConnection::GetRxCount()
{
    return 0;
}

std::uint32_t CoConnection::GetRxWaiting()
{
    return GetRxCount();
}

std::uint32_t CoConnection::GetTxCount()
{
    return 0;
}

void CoConnection::ClearRxBuff()
{
}

void CoConnection::ClearTxBuff()
{
}

void CoConnection::WaitTxReady(std::uint32_t)
{
}

std::int8_t CoConnection::WaitRx(std::uint32_t)
{
    return 0;
}

void CoConnection::OnExchangeSucceeded()
{
}

std::uint32_t CoConnection::GetTransmitTimeMs(std::uint32_t)
{
    return 0;
}

void CoConnection::MarkCutReply(const CutReply& rest)
{
    // The new mark combines with any mark not yet taken rather than replacing it.
    m_cutReply = Merge(m_cutReply, rest);
}

std::optional<CoConnection::CutReply> CoConnection::TakeCutReply()
{
    // Returns the noted mark and leaves none behind, so a second call returns nullopt.
    return std::exchange(m_cutReply, std::nullopt);
}

CoConnection::CutReply CoConnection::Merge(const std::optional<CutReply>& noted, const CutReply& rest)
{
    if (!noted)
        return rest;
    // For example, noted {100, 500} and rest {0, 800} give {100, 800}.
    return {std::max(noted->beginWithinMs, rest.beginWithinMs), std::max(noted->limitMs, rest.limitMs)};
}

std::int8_t CoConnection::PollRx(std::uint32_t timeoutMs)
{
    const std::uint32_t start = m_clock->Now();
    for (;;) {
        // Checked on every round, so losing the channel during the wait ends it with 0, not with a
        // time-out.
        if (!IsOpen(false))
            return 0;
        if (GetRxCount() > 0)
            return 1;
        m_clock->Sleep(kRxPollMs);
        // Unsigned subtraction stays correct across a wrap of the tick count. With timeoutMs 100
        // the count is tested at 0, 30, 60 and 90 ms, and the call returns -1 after the pause that
        // ends at 120.
        if (m_clock->Now() - start >= timeoutMs)
            return -1;
    }
}

bool CoConnection::IsReopenDue()
{
    // The first attempt is always due, whatever the tick count; unsigned differences survive its wrap.
    return !m_openAttempted || m_clock->Now() - m_lastOpenAttempt > m_reopenIntervalMs;
}

void CoConnection::StampOpenAttempt()
{
    m_lastOpenAttempt = m_clock->Now();
    m_openAttempted = true;
}

void CoConnection::SetClock(CTickClock& clock)
{
    // Only the address is kept; the connection never owns or frees the clock.
    m_clock = &clock;
}

CTickClock& CoConnection::GetClock() const
{
    return *m_clock;
}
