// The exchange service's KX5 operations against an emulated KX5 logger.
#include "devices/CDeviceExchangeService.h"

#include "comm/CvDevMapper.h"
#include "devices/CKX5Info.h"
#include "devices/tests/KX5TestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace kx5_test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Events = std::vector<std::pair<std::wstring, std::wstring>>;

// Sets all twelve change flags, the same count that Flags returns and that the write-all test
// sends, so a test can see which flags a read clears and which writes a write-all makes.
void SetAllFlags(CKX5Info& info)
{
    info.PeriodChanged = info.DailyCorrectionChanged = info.ChannelCountChanged = info.SensorTypeChanged = true;
    info.UnitsChanged = info.InclineChanged = info.OffsetChanged = info.LowLimitChanged = true;
    info.HighLimitChanged = info.ScaleMinChanged = info.ScaleMaxChanged = info.DelayedStartChanged = true;
}

// Reduces the recorded events to (action key, text) pairs, so whole lists can be compared with
// EXPECT_EQ.
Events EventsOf(const CFakeApplication& application)
{
    Events events;
    for (const auto& event : application.UserEvents())
        events.emplace_back(event.actionKey, event.text);
    return events;
}

// A KX5 logger read by address, as the real model is; its map is in the program folder's cache.
class ServiceKX5Test : public ::testing::Test, protected KX5LoggerFixture
{
protected:
    // map and info are used only after StartLogger(0). The map is registered so the service's
    // tools can find it, and info must exist before any test touches it.
    void SetUp() override
    {
        StartLogger(0);
        CvDevMapper().AddDevMap(*map);
        ASSERT_NE(nullptr, info);
    }

    CDeviceExchangeService service;
};

}

TEST_F(ServiceKX5Test, ReadAllFillsTheRecordAndLeavesOnlyTheUnitCorrection)
{
    WithLogger([](CEmuKX5Logger& logger) {
        // The two bytes read little-endian are 0x1C20 = 7200, the value the test expects in
        // info->Period.
        logger.SetValue("arch_Period", Bytes{0x20, 0x1C});
        // Sensor 101 measures per cent: unit byte 0x53, not the 0x03 the logger holds.
        logger.SetValue("SensType", Bytes{101, 0, 0});
        logger.SetValue("ScaleUnits", Bytes{0x03, 0x03, 0x03});
    });
    // All flags are set before the read, so any flag still set afterwards was kept or raised by
    // the read itself.
    SetAllFlags(*info);

    EXPECT_TRUE(service.ReadKX5Settings(*device));

    EXPECT_EQ(7200, info->Period);
    EXPECT_EQ(0x53, info->UnitByte[0]);
    // Index 4 is the only flag expected after the read. The test's name ties it to the unit byte
    // the read corrected from 0x03 to 0x53.
    std::array<bool, 12> expected{};
    expected[4] = true;
    EXPECT_EQ(expected, Flags(*info));
    // The read shows no box; its progress goes only to the program log.
    EXPECT_TRUE(ui.messageBoxes.Boxes().empty());
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: Reading the settings of data logger #KX-501..."));
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: The settings of data logger #KX-501 successfully read"));
}

TEST_F(ServiceKX5Test, WriteAllWithoutChangesStillSendsTheLimits)
{
    // No flag is set, yet Low and High are still written, in that order.
    EXPECT_TRUE(service.WriteKX5Settings(*device));

    EXPECT_EQ((std::vector<std::string>{"Low", "High"}), VariablesWritten());
    // The same text serves as the event and as the information box.
    const Events expected{{L"LOGGER_CONFIG", L"The settings of the data logger #KX-501 are successfully applied."}};
    EXPECT_EQ(expected, EventsOf(ui.application));
    const auto boxes = ui.messageBoxes.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(expected[0].second, boxes[0].text);
    EXPECT_EQ(MessageBoxIcon::Information, boxes[0].icon);
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: Applying the settings of data logger #KX-501..."));
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"   INFO: The settings of data logger #KX-501 successfully applied."));
}

TEST_F(ServiceKX5Test, WriteAllSendsTheChangedParametersAndRecordsTheNewPeriod)
{
    // The info holds 7200, and the event reports 3600 sec, half the stored value.
    info->Period = 7200;
    info->PeriodChanged = true;
    // The daily correction is written to HalfSecPlus, after the limits.
    info->DailyCorrection = -4;
    info->DailyCorrectionChanged = true;

    EXPECT_TRUE(service.WriteKX5Settings(*device));

    // The order is: the period first, then the limits, which are always sent, then the daily
    // correction last.
    EXPECT_EQ((std::vector<std::string>{"arch_Period", "Low", "High", "HalfSecPlus"}), VariablesWritten());
    // A successful write clears all twelve flags.
    EXPECT_EQ((std::array<bool, 12>{}), Flags(*info));
    const Events events = EventsOf(ui.application);
    ASSERT_EQ(2u, events.size());
    // ARCH_PERIOD comes before LOGGER_CONFIG and names only the new period.
    EXPECT_EQ(std::make_pair(std::wstring(L"ARCH_PERIOD"),
                             std::wstring(L"The logging period of the data logger #KX-501 is changed. New period: "
                                          L"3600 sec.")),
              events[0]);
    EXPECT_EQ(L"LOGGER_CONFIG", events[1].first);
}

// Every flag set: each parameter goes to the logger once, in the order the logger takes them.
TEST_F(ServiceKX5Test, WriteAllSendsEveryChangedParameterInTheLoggersOrder)
{
    // Read first, so the values written back are the logger's own.
    ASSERT_TRUE(service.ReadKX5Settings(*device));
    SetAllFlags(*info);

    EXPECT_TRUE(service.WriteKX5Settings(*device));

    // Twelve names for twelve flags, each sent once.
    EXPECT_EQ((std::vector<std::string>{"arch_Period", "Channels", "SensType", "kV", "dV", "ScaleUnits", "Low", "High",
                                        "MinScale", "MaxScale", "arch_Starting", "HalfSecPlus"}),
              VariablesWritten());
    EXPECT_EQ((std::array<bool, 12>{}), Flags(*info));
}

// The read-all asks the logger for the parameters in a fixed order.
TEST_F(ServiceKX5Test, ReadAllAsksForTheParametersInTheLoggersOrder)
{
    ASSERT_TRUE(service.ReadKX5Settings(*device));

    std::vector<std::string> names;
    // Each request is mapped back to a variable name through the map. Empty names, for addresses
    // the map does not know, are skipped. A name repeated in a row counts once, so a parameter
    // fetched in several frames appears once.
    for (const CEmuFrame& request : WithLogger([](CEmuKX5Logger& logger) { return logger.Requests(); })) {
        const std::string name = map->GetNameByAddress(request.memAddress, request.type);
        if (!name.empty() && (names.empty() || names.back() != name))
            names.push_back(name);
    }
    // The battery comes first, then the same twelve parameters in the order the write-all uses.
    EXPECT_EQ((std::vector<std::string>{"Battery", "arch_Period", "Channels", "SensType", "kV", "dV", "ScaleUnits",
                                        "Low", "High", "MinScale", "MaxScale", "arch_Starting", "HalfSecPlus"}),
              names);
}
