// A connection that carries bytes between the bus master and the logger emulator on a fake clock.
#pragma once

#include "comm/CoConnection.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

class CFakeTickClock;
class CLoggerEmulator;

// Every byte written goes to the emulator at once; what the loggers answer becomes readable when the
// fake clock reaches its arrival time (at once, or after the reply delay), so time-outs, late replies
// and dead periods pass without waiting. Always open. The emulator and the clock must outlive it;
// one thread.
class CEmulatedConnection : public CoConnection
{
public:
    CEmulatedConnection(CLoggerEmulator& emulator, CFakeTickClock& clock);

    bool IsOpen(bool tryOpen) override;
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) override;
    std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t count) override;
    std::uint32_t GetRxCount() override;
    void ClearRxBuff() override;
    std::int8_t WaitRx(std::uint32_t timeoutMs) override;

    // Replies arrive this long after the byte that completed their request.
    void SetReplyDelayMs(std::uint32_t delayMs) { m_replyDelayMs = delayMs; }
    // Bytes that arrive on the line by themselves, `delayMs` from now.
    void InjectRx(std::span<const std::uint8_t> bytes, std::uint32_t delayMs = 0);
    // Every byte written so far, in order.
    const std::vector<std::uint8_t>& Written() const { return m_written; }
    // Bytes still on their way (not yet readable).
    std::size_t InFlightCount();

private:
    struct Arrival {
        std::uint32_t due;
        std::uint8_t byte;
    };

    void Schedule(std::span<const std::uint8_t> bytes, std::uint32_t delayMs);
    bool HasArrived(const Arrival& arrival);

    CLoggerEmulator& m_emulator;
    CFakeTickClock& m_clock;
    std::uint32_t m_replyDelayMs = 0;
    // In order of arrival.
    std::deque<Arrival> m_line;
    std::vector<std::uint8_t> m_written;
};
