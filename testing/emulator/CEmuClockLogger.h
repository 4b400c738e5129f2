// An emulated logger whose clock variable runs on by itself.
#pragma once

#include "comm/DevDateTime.h"
#include "testing/emulator/CEmuVariableLogger.h"

#include <cstdint>
#include <string>

class CTickClock;

// A variable logger whose device map has a clock variable (one 6-byte date-time, UTC). The clock keeps
// the value last written or set and advances by the tick clock's time since then, in whole half-seconds;
// every request sees the value of that moment, however it reaches the variable (by index or by memory
// address). A write that changes the variable's bytes restarts the clock from the written value. The
// tick clock is the system's unless the test injects one; it must outlive the logger and is read only
// under the lock of the CLoggerEmulator that owns the logger, as is everything else here.
class CEmuClockLogger : public CEmuVariableLogger
{
public:
    // Throws std::invalid_argument when the map has no variable of that name or it is not one element
    // of type 8. The clock starts at the variable's zero bytes.
    CEmuClockLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind, const CDevMap& map,
                    const std::string& clockVariable, CTickClock& tickClock);
    CEmuClockLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind, const CDevMap& map,
                    const std::string& clockVariable);

    // The clock shows `value` now and runs on from there.
    void SetClock(const DevDateTime& value);
    // What the clock shows now.
    DevDateTime GetClock();

protected:
    std::optional<CEmuFrame> Answer(const CEmuFrame& request) override;

private:
    // Puts the clock's present value into the variable's bytes and returns it.
    DevDateTime Refresh();

    std::string m_clockVariable;
    CTickClock& m_tickClock;
    // Half-seconds since day 0 at the last restart, and the tick count then.
    std::uint64_t m_startHalfSeconds = 0;
    std::uint32_t m_startTick = 0;
};
