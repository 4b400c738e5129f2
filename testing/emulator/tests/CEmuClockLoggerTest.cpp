// The emulated logger clock: how it runs on from the value set.
#include "testing/emulator/CEmuClockLogger.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "testing/clock/CFakeTickClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// One variable named "Clock" at 0x200 of the given type; the test below shows type 8 accepted as a
// date-time clock and type 9 refused.
CDevMap ClockMap(std::uint8_t clockType)
{
    CDevMap map("KT-400", "4.00");
    map.AddVar(std::make_unique<CDevVar>("Clock", clockType, 1, 0x200, 1));
    return map;
}

CEmuIdentity Identity()
{
    CEmuIdentity identity;
    identity.name = "KT-400";
    identity.version = "4.00";
    identity.protocolVersion = 1;
    return identity;
}

}

TEST(CEmuClockLoggerTest, ClockRunsOnInWholeHalfSecondsAcrossMidnightAndTickWrap)
{
    // Ticks start 256 below the 32-bit wrap, so the 1500 ticks advanced below cross it.
    CFakeTickClock ticks(0xFFFFFF00u);
    CEmuClockLogger logger(5, Identity(), 0, ClockMap(8), "Clock", ticks);
    logger.SetClock({45000, DevDateTime::kHalfSecondsPerDay - 2});

    // 499 ticks leave the clock unchanged; the 500th adds one half-second.
    ticks.Advance(499);
    EXPECT_EQ((DevDateTime{45000, DevDateTime::kHalfSecondsPerDay - 2}), logger.GetClock());
    ticks.Advance(1);
    EXPECT_EQ((DevDateTime{45000, DevDateTime::kHalfSecondsPerDay - 1}), logger.GetClock());
    // The tick count wraps here; the clock goes on past midnight.
    ticks.Advance(1000);
    EXPECT_EQ((DevDateTime{45001, 1}), logger.GetClock());
    // Day 45001 = 0xAFC9 low byte first, then half-second 1 as four bytes low first.
    EXPECT_EQ((std::vector<std::uint8_t>{0xC9, 0xAF, 0x01, 0x00, 0x00, 0x00}), logger.GetValue("Clock"));
}

TEST(CEmuClockLoggerTest, MapWithoutADateTimeClockIsRefused)
{
    CFakeTickClock ticks;
    // Refused when the named variable is missing or when its type is not a date-time clock.
    EXPECT_THROW(CEmuClockLogger(5, Identity(), 0, ClockMap(8), "Time", ticks), std::invalid_argument);
    EXPECT_THROW(CEmuClockLogger(5, Identity(), 0, ClockMap(9), "Clock", ticks), std::invalid_argument);
}
