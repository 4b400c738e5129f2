// The event-log images the emulated loggers serve, read back by the landed decoder.
#include "devices/CDeviceHistory.h"
#include "testing/emulator/CEmuEventLog.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr std::int64_t k2026 = 1767225600;    // 1 January 2026 00:00:00 UTC

// Decodes the marker first and then loads the area into the history's image before parsing. A
// failed step is reported through EXPECT, so the records parsed so far are still returned for the
// checks.
std::vector<DeviceEventRecord> Decode(const CEmuEventLog& log)
{
    CDeviceHistory history;
    const auto marker = log.Marker();
    EXPECT_TRUE(history.DecodeMarker(marker));
    history.GetImage().Write(log.Area().data(), log.Area().size());
    EXPECT_TRUE(history.Parse()) << std::string(history.GetErrorText().begin(), history.GetErrorText().end());
    return history.GetRecords();
}

// `count` events on bits 0 to 3, each setting or clearing its bit in turn, a minute apart.
std::vector<CEmuEvent> Toggles(std::size_t count)
{
    // The bits take turns, 0, 1, 2, 3, 0, …: events 0 to 3 set bits 0 to 3 and events 4 to 7 clear
    // them. No bit repeats its own state, and the times start at k2026, 60 seconds apart.
    std::vector<CEmuEvent> events;
    std::uint32_t state = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto bit = static_cast<std::uint8_t>(k % 4);
        // `state` keeps each bit's current value, so `active` is always the opposite of that bit's
        // previous event.
        state ^= 1u << bit;
        events.push_back({k2026 + 60 * static_cast<std::int64_t>(k), bit, (state & (1u << bit)) != 0, ""});
    }
    return events;
}

}  // namespace

TEST(CEmuEventLogTest, RingKeepsTheNewestEventsWhenThereAreMoreThanItsSlots)
{
    const ScopedTimeZone zone("UTC0");
    const std::vector<CEmuEventDescription> descriptions = {
        {"In 1", "on", "off"}, {"In 2", "on", "off"}, {"In 3", "on", "off"}, {"In 4", "on", "off"}};
    const struct {
        const char* name;
        std::size_t events;
        std::uint16_t slots;
        std::int32_t firstNumber;
    } cases[] = {
        {"fewer than the slots", 5, 8, 1},
        {"as many as the slots hold beside the initial state", 7, 8, 1},
        {"more: the ring has wrapped", 25, 8, 19},
        {"no event", 0, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CEmuEvent> events = Toggles(c.events);
        // Each case builds a ring at address 0x2000 with eight slots and the four input
        // descriptions.
        const auto records = Decode(CEmuEventLog::DescribedRing(0x2000, events, descriptions, c.slots));
        // The ring keeps the newest events. With 25 events and firstNumber 19, it holds events 19
        // to 25, seven records, one fewer than the eight slots.
        ASSERT_EQ(events.size() - static_cast<std::size_t>(c.firstNumber - 1), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const CEmuEvent& event = events[static_cast<std::size_t>(c.firstNumber - 1) + i];
            // Record numbers continue from the events dropped off the ring instead of starting
            // again at 1.
            EXPECT_EQ(c.firstNumber + static_cast<std::int32_t>(i), records[i].m_number);
            EXPECT_EQ(event.time, records[i].m_time);
            EXPECT_EQ(event.bit, records[i].m_bitIndex);
            EXPECT_EQ(event.active ? 1 : 0, records[i].m_bitActive);
            // The expected text is "In <bit + 1>" plus the description's set or clear text, for
            // example bit 2 cleared gives "In 3 off".
            const std::wstring text = L"In " + std::to_wstring(event.bit + 1) + (event.active ? L" on" : L" off");
            EXPECT_EQ(text, records[i].m_text);
        }
    }
}

TEST(CEmuEventLogTest, FixedRecordsLeaveTheRestOfTheAreaUnused)
{
    const ScopedTimeZone zone("UTC0");
    const CEmuEventLog log =
        CEmuEventLog::FixedRecords(0x1000, {{k2026, 255, 0x81}, {k2026 + 1, 0, 0x80}, {k2026 + 1, 1, 0x31}}, 16);
    // The area is sized by slots, 16 slots of 8 bytes each, whatever the number of records: three
    // records still give 128 bytes.
    EXPECT_EQ(16u * 8u, log.Area().size());
    const auto records = Decode(log);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(L"Power on", records[0].m_text);
    EXPECT_EQ(L"Battery: Power off!", records[1].m_text);
    EXPECT_EQ(L"Digital output 2 on", records[2].m_text);
    // Records 1 and 2 share a second, and the third record is numbered 1.
    EXPECT_EQ(1, records[2].m_number) << "the second event of the same second";
}

TEST(CEmuEventLogTest, EventsALoggerCannotHoldAreRefused)
{
    std::vector<CEmuEvent> unchanged = {{k2026, 3, true, ""}, {k2026 + 1, 3, true, ""}};
    // Bit 3 is set twice in a row, so the second event does not change the state.
    EXPECT_THROW(CEmuEventLog::DescribedRing(0, unchanged, {}, 8), std::invalid_argument);
    // Bit 16 is refused.
    EXPECT_THROW(CEmuEventLog::DescribedRing(0, {{k2026, 16, true, ""}}, {}, 8), std::invalid_argument);
    EXPECT_THROW(CEmuEventLog::DescribedRing(0, {{946684799, 0, true, ""}}, {}, 8), std::invalid_argument);
    // Two fixed records with the same time and code are given for a ring of one slot.
    EXPECT_THROW(CEmuEventLog::FixedRecords(0, {{k2026, 0, 0x81}, {k2026, 0, 0x81}}, 1), std::invalid_argument);
}
