// A connection to the logger emulator on a fake clock.
#include "testing/qbusstack/CEmulatedConnection.h"

#include "testing/clock/CFakeTickClock.h"
#include "testing/emulator/CLoggerEmulator.h"

#include <algorithm>

CEmulatedConnection::CEmulatedConnection(CLoggerEmulator& emulator, CFakeTickClock& clock)
    : m_emulator(emulator)
    , m_clock(clock)
{
    SetClock(clock);
}

bool CEmulatedConnection::IsOpen(bool)
{
    return true;
}

// The comparison uses wrapping 32-bit arithmetic. With Now 5 and due 0xFFFFFFFE (scheduled just
// before the clock wrapped), the difference is 7, which is not negative, so the byte has arrived.
// This holds while due and Now are less than 2^31 ms apart.
bool CEmulatedConnection::HasArrived(const Arrival& arrival)
{
    return static_cast<std::int32_t>(m_clock.Now() - arrival.due) >= 0;
}

std::uint32_t CEmulatedConnection::Read(std::uint8_t* buffer, std::uint32_t count)
{
    std::uint32_t read = 0;
    // The loop stops at the first byte not yet due; m_line is ordered by due time, so nothing
    // behind that byte has arrived either.
    while (read < count && !m_line.empty() && HasArrived(m_line.front())) {
        buffer[read++] = m_line.front().byte;
        m_line.pop_front();
    }
    return read;
}

std::uint32_t CEmulatedConnection::Write(const std::uint8_t* bytes, std::uint32_t count)
{
    const std::span<const std::uint8_t> written(bytes, count);
    m_written.insert(m_written.end(), written.begin(), written.end());
    // The written bytes never go onto m_line. Only the emulator's reply is queued, due
    // m_replyDelayMs after the current fake time.
    Schedule(m_emulator.Receive(written), m_replyDelayMs);
    return count;
}

std::uint32_t CEmulatedConnection::GetRxCount()
{
    return static_cast<std::uint32_t>(
        std::count_if(m_line.begin(), m_line.end(), [this](const Arrival& a) { return HasArrived(a); }));
}

void CEmulatedConnection::ClearRxBuff()
{
    // Only arrived bytes are dropped; bytes still in flight stay queued and become readable later.
    std::erase_if(m_line, [this](const Arrival& a) { return HasArrived(a); });
}

std::int8_t CEmulatedConnection::WaitRx(std::uint32_t timeoutMs)
{
    // The wait is delegated to the base class's PollRx.
    return PollRx(timeoutMs);
}

void CEmulatedConnection::InjectRx(std::span<const std::uint8_t> bytes, std::uint32_t delayMs)
{
    Schedule(bytes, delayMs);
}

std::size_t CEmulatedConnection::InFlightCount()
{
    // For example, with 5 bytes queued and 2 of them due, 3 are in flight.
    return m_line.size() - GetRxCount();
}

void CEmulatedConnection::Schedule(std::span<const std::uint8_t> bytes, std::uint32_t delayMs)
{
    // The insertion point is the first entry due strictly later. With dues {10, 10, 20}, two new
    // bytes due at 10 go after both 10s and before the 20.
    const std::uint32_t due = m_clock.Now() + delayMs;
    // Bytes due at the same time keep their order; later ones go behind.
    auto at = std::find_if(m_line.begin(), m_line.end(),
                           [due](const Arrival& a) { return static_cast<std::int32_t>(a.due - due) > 0; });
    for (const std::uint8_t byte : bytes)
        at = std::next(m_line.insert(at, Arrival{due, byte}));
}
