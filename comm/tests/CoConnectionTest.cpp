// The reopen interval of a connection.
#include "comm/CoConnection.h"
#include "testing/clock/CFakeTickClock.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to CoConnection, so only the base class's reopen timing is under test.
class CBareConnection : public CoConnection
{
};

// stampedAt is the tick count when the attempt is stamped, checkedAt the count when IsReopenDue is
// asked, and due the expected answer.
struct ReopenCase {
    const char* name;
    std::uint32_t stampedAt;
    std::uint32_t checkedAt;
    bool due;
};

}

TEST(CoConnectionTest, FirstOpenAttemptIsDueWhateverTheTickCount)
{
    for (std::uint32_t start : {0u, 4999u, 0xFFFFFFF0u}) {
        CFakeTickClock clock(start);
        CBareConnection connection;
        connection.SetClock(clock);
        EXPECT_TRUE(connection.IsReopenDue()) << start;
    }
}

TEST(CoConnectionTest, NextAttemptIsDueOnlyAfterTheInterval)
{
    // The interval is 5000 ticks and must be exceeded: 6000 - 1000 = 5000 is not yet due. Across
    // the wrap, 0x388 - 0xFFFFF000 modulo 2^32 is 4096 + 904 = 5000, so 0x389 is the first due
    // count.
    const ReopenCase cases[] = {
        {"just stamped", 1000, 1000, false},
        {"at the interval", 1000, 6000, false},
        {"past the interval", 1000, 6001, true},
        {"across the wrap, inside", 0xFFFFF000u, 0x00000388u, false},
        {"across the wrap, past", 0xFFFFF000u, 0x00000389u, true},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeTickClock clock(c.stampedAt);
        CBareConnection connection;
        connection.SetClock(clock);
        connection.StampOpenAttempt();
        clock.Set(c.checkedAt);
        EXPECT_EQ(c.due, connection.IsReopenDue());
    }
}
