// The data channel under a protocol: reads, writes, waits and the reopen interval of a lost channel.
#pragma once

#include "comm/CTickClock.h"
#include "foundation/CLoggable.h"

#include <cstdint>
#include <optional>

class CoSerialPort;

// The protocol holds one (not owned) and sends and receives every packet through it. No operation
// throws: a channel that is not open and cannot be opened reads and writes nothing. The defaults here
// describe a channel with nothing behind it; CoUART is the channel over a serial port. Used by the one
// worker thread that owns the stack.
class CoConnection : public CLoggable
{
public:
    static constexpr std::uint32_t kReopenIntervalMs = 5000;

    CoConnection(const CoConnection&) = delete;
    CoConnection& operator=(const CoConnection&) = delete;
    ~CoConnection() override = default;

    virtual void AttachPort(CoSerialPort* port);
    virtual CoSerialPort* GetPort();
    // With tryOpen a closed channel is opened again, at most once per reopen interval.
    virtual bool IsOpen(bool tryOpen);
    virtual void Close();
    // Both return how many bytes were read or queued; 0 when the channel failed.
    virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count);
    virtual std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t count);
    virtual std::uint32_t GetRxCount();
    // Bytes that came and are not read yet, also those that the port's driver holds and its reader has not moved
    // to GetRxCount yet (a reader whose process was frozen looks before that). The base: GetRxCount.
    virtual std::uint32_t GetRxWaiting();
    virtual std::uint32_t GetTxCount();
    virtual void ClearRxBuff();
    virtual void ClearTxBuff();
    // Sends what is queued and waits for it to leave, at most limitMs.
    virtual void WaitTxReady(std::uint32_t limitMs);
    // 1 as soon as bytes are readable, -1 after timeoutMs, 0 at once when nothing can come (the channel is not
    // open or was lost meanwhile); the base returns 0.
    virtual std::int8_t WaitRx(std::uint32_t timeoutMs);
    // The protocol tells the channel of every exchange that succeeded. The base does nothing.
    virtual void OnExchangeSucceeded();
    // Milliseconds that `byteCount` characters take on the channel's line; 0 for a channel without a line speed,
    // as the base is.
    virtual std::uint32_t GetTransmitTimeMs(std::uint32_t byteCount);

    // What is left of a reply that a stop cut short may still come on the line; the next request on the line reads
    // it away first. Times count from the stop.
    struct CutReply {
        // A reply that had not begun at the stop may still begin within this time; 0 for one under way.
        std::uint32_t beginWithinMs = 0;
        // By then the rest has surely passed.
        std::uint32_t limitMs = 0;
    };
    // Notes a cut reply on the line; of two marks the later times count. The base keeps it for itself.
    virtual void MarkCutReply(const CutReply& rest);
    // The cut reply noted on the line, which is clean from then on; none when nothing was noted.
    virtual std::optional<CutReply> TakeCutReply();
    // Both marks in one: the later beginning and the later limit.
    static CutReply Merge(const std::optional<CutReply>& noted, const CutReply& rest);

    // More than the reopen interval has passed since the last open attempt (true before the first).
    bool IsReopenDue();
    void StampOpenAttempt();

    // The clock must outlive the connection; the system clock by default.
    void SetClock(CTickClock& clock);
    CTickClock& GetClock() const;

protected:
    static constexpr std::uint32_t kRxPollMs = 30;

    CoConnection() = default;

    // WaitRx by polling GetRxCount every 30 ms: the count is tested before the first pause, and a
    // time-out of 0 still pauses once. A channel found not open (IsOpen(false)) ends the wait with 0.
    std::int8_t PollRx(std::uint32_t timeoutMs);

private:
    CTickClock* m_clock = &CTickClock::System();
    std::optional<CutReply> m_cutReply;
    std::uint32_t m_reopenIntervalMs = kReopenIntervalMs;
    std::uint32_t m_lastOpenAttempt = 0;
    bool m_openAttempted = false;
};
