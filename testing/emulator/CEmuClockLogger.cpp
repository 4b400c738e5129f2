// An emulated logger whose clock variable runs on by itself.
#include "testing/emulator/CEmuClockLogger.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/CTickClock.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The largest total a 16-bit day number can carry. TotalHalfSeconds and FromTotal both clamp to
// it, so a day beyond 0xFFFF is never produced.
constexpr std::uint8_t kTypeDateTime = 8;
constexpr std::size_t kDateTimeBytes = 6;
constexpr std::uint32_t kMsPerHalfSecond = 500;
constexpr std::uint64_t kLastHalfSecond = 0x10000ull * DevDateTime::kHalfSecondsPerDay - 1;

// Day number, then half-seconds within the day, each little-endian.
std::vector<std::uint8_t> Encode(const DevDateTime& value)
{
    // Six bytes, low byte first: two of day, then four of half-seconds. TotalHalfSeconds reads
    // them back in the same order.
    return {static_cast<std::uint8_t>(value.day), static_cast<std::uint8_t>(value.day >> 8),
            static_cast<std::uint8_t>(value.halfSeconds), static_cast<std::uint8_t>(value.halfSeconds >> 8),
            static_cast<std::uint8_t>(value.halfSeconds >> 16), static_cast<std::uint8_t>(value.halfSeconds >> 24)};
}

// Folds the six bytes Encode writes into one count of half-seconds since day 0. The bytes are
// indexed directly, so at least six are needed.
std::uint64_t TotalHalfSeconds(const std::vector<std::uint8_t>& bytes)
{
    const std::uint64_t day = bytes[0] | (bytes[1] << 8);
    const std::uint64_t halfSeconds = static_cast<std::uint64_t>(bytes[2]) | (static_cast<std::uint64_t>(bytes[3]) << 8)
                                      | (static_cast<std::uint64_t>(bytes[4]) << 16)
                                      | (static_cast<std::uint64_t>(bytes[5]) << 24);
    // A half-second count beyond the day, as a logger may hold it, carries into the next days.
    return std::min(day * DevDateTime::kHalfSecondsPerDay + halfSeconds, kLastHalfSecond);
}

// Clamps, then splits a total into day and half-second of the day. E.g. 2·kHalfSecondsPerDay + 10
// gives day 2, half-second 10.
DevDateTime FromTotal(std::uint64_t total)
{
    total = std::min(total, kLastHalfSecond);
    return {static_cast<std::uint16_t>(total / DevDateTime::kHalfSecondsPerDay),
            static_cast<std::uint32_t>(total % DevDateTime::kHalfSecondsPerDay)};
}

std::uint64_t TotalOf(const DevDateTime& value)
{
    return std::uint64_t{value.day} * DevDateTime::kHalfSecondsPerDay + value.halfSeconds;
}

// Walks the map's variables in order until a name matches; GetNextVar moves position on. The first
// of two equal names wins, and when no name matches the loop ends at kEndPosition.
const CDevVar& ClockVariable(const CDevMap& map, const std::string& name)
{
    const CDevVar* var = nullptr;
    CDevMap::Position position = map.GetFirstVarPosition();
    while (var == nullptr && position != CDevMap::kEndPosition) {
        const CDevVar* candidate = map.GetNextVar(position);
        if (candidate->GetName() == name)
            var = candidate;
    }
    if (var == nullptr)
        throw std::invalid_argument("emulated device map has no clock variable '" + name + "'");
    // Only a single date-time element fits the six-byte Encode and TotalHalfSeconds.
    if (var->GetType() != kTypeDateTime || var->GetCount() != 1)
        throw std::invalid_argument("clock variable '" + name + "' holds " + std::to_string(var->GetCount()) +
                                    " elements of type " + std::to_string(var->GetType()) +
                                    ", expected 1 of type 8");
    return *var;
}

}

CEmuClockLogger::CEmuClockLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                                 const CDevMap& map, const std::string& clockVariable, CTickClock& tickClock)
    : CEmuVariableLogger(address, identity, checksumKind, map),
      m_clockVariable(ClockVariable(map, clockVariable).GetName()),
      m_tickClock(tickClock)
{
    // The name was already checked by ClockVariable in the initializer list, so a bad map throws
    // before this runs. The clock starts from the variable's present bytes, carrying an over-long
    // half-second count into the day.
    SetClock(FromTotal(TotalHalfSeconds(GetValue(m_clockVariable))));
}

CEmuClockLogger::CEmuClockLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                                 const CDevMap& map, const std::string& clockVariable)
    : CEmuClockLogger(address, identity, checksumKind, map, clockVariable, CTickClock::System())
{
}

// The total and the tick taken here are the base that every later Refresh measures from.
void CEmuClockLogger::SetClock(const DevDateTime& value)
{
    m_startHalfSeconds = TotalOf(value);
    m_startTick = m_tickClock.Now();
    SetValue(m_clockVariable, Encode(value));
}

DevDateTime CEmuClockLogger::GetClock()
{
    return Refresh();
}

DevDateTime CEmuClockLogger::Refresh()
{
    // Unsigned difference: right across a wrap of the tick count.
    const std::uint32_t elapsedMs = m_tickClock.Now() - m_startTick;
    // Counts whole half-seconds only, and the base is never moved, so nothing is lost between
    // calls. E.g. 1499 ms after the restart adds 2, and 1500 ms adds 3.
    const DevDateTime now = FromTotal(m_startHalfSeconds + elapsedMs / kMsPerHalfSecond);
    SetValue(m_clockVariable, Encode(now));
    return now;
}

std::optional<CEmuFrame> CEmuClockLogger::Answer(const CEmuFrame& request)
{
    // The variable is brought to the present before the base answers, so a read by index or by
    // memory address sees the running time. The bytes are kept to spot a write.
    const std::vector<std::uint8_t> before = Encode(Refresh());
    std::optional<CEmuFrame> reply = CEmuVariableLogger::Answer(request);
    const std::vector<std::uint8_t> after = GetValue(m_clockVariable);
    // Only a change of the bytes restarts the clock. A read, or a write of exactly the bytes just
    // shown, leaves the base and tick as they were.
    if (after != before) {
        m_startHalfSeconds = TotalHalfSeconds(after);
        m_startTick = m_tickClock.Now();
    }
    return reply;
}
