// Tests of the battery-life models and their texts.
#include "devices/CDeviceBatteryInfo.h"

#include "devices/CDeviceProfileHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Active time 1000 ms, active current 1000, idle current 10, capacity 1000 mAh: at a period of 120 half-seconds the
// mean current is 0.0265 mA.
CDeviceBatteryInfo Battery(std::uint8_t type)
{
    // Argument order is active time, active current, idle current, capacity, type, matching the
    // header fields set in the last test.
    return CDeviceBatteryInfo(1000.0f, 1000.0f, 10.0f, 1000.0f, type);
}

// Worked value: type 2 at 25 °C gives 1000 mAh x 0.4375 / 0.0265 mA ≈ 16509.4, truncated to 16509
// hours. Type 2 falls to 0 at 60 °C and above and below -30 °C. Types 0 and 3 always give 0.
TEST(CDeviceBatteryInfoTest, LifeHoursOfBothModels)
{
    const struct {
        std::uint8_t type;
        float temperature;
        std::int64_t hours;
    } cases[] = {
        {2, 25.0f, 16509}, {2, -20.0f, 7075}, {2, 50.0f, 1572}, {2, 60.0f, 0}, {2, 75.0f, 0}, {2, -31.0f, 0},
        {1, 20.0f, 34518}, {1, 25.0f, 34518}, {1, -20.0f, 2525}, {1, -31.0f, 0},
        {3, 25.0f, 0},     {0, 25.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " at " << c.temperature);
        EXPECT_EQ(Battery(c.type).GetLifeHours(c.temperature, 120.0f).count(), c.hours);
    }
}

TEST(CDeviceBatteryInfoTest, TypeTwoDropsAtFortyFiveDegrees)
{
    // Just below 45 °C the type-2 life is strictly longer, so the step sits at 45.0 itself.
    EXPECT_GT(Battery(2).GetLifeHours(44.9f, 120.0f), Battery(2).GetLifeHours(45.0f, 120.0f));
}

TEST(CDeviceBatteryInfoTest, UnusableFiguresGiveNoLife)
{
    const CDeviceBatteryInfo noIdle(1000.0f, 1000.0f, 0.0f, 1000.0f, 2);
    const CDeviceBatteryInfo noCapacity(1000.0f, 1000.0f, 10.0f, 0.0f, 2);
    const CDeviceBatteryInfo noActiveTime(0.0f, 1000.0f, 10.0f, 1000.0f, 1);
    for (const CDeviceBatteryInfo* battery : {&noIdle, &noCapacity, &noActiveTime}) {
        EXPECT_EQ(battery->GetLifeHours(25.0f, 120.0f).count(), 0);
        // Each zero figure gives zero hours, and zero hours reads as the battery-change text.
        EXPECT_EQ(battery->GetLifeText(25.0f, 120.0f), L"Change the battery!");
    }
    // A period of 0 gives no usable mean current.
    EXPECT_EQ(Battery(2).GetLifeHours(25.0f, 0.0f).count(), 0);
    EXPECT_EQ(Battery(1).GetLifeHours(25.0f, 0.0f).count(), 0);
}

TEST(CDeviceBatteryInfoTest, LifeTextShowsDaysAndUnderThirtyDaysTheHours)
{
    // 16509 h is 687 d and 21 h. At 30 days or more the hours are dropped, which leaves the
    // trailing space.
    EXPECT_EQ(Battery(2).GetLifeText(25.0f, 120.0f), L"At the temperature 25 \u00B0C\t- 687 d ");
    EXPECT_EQ(Battery(2).GetLifeText(60.0f, 120.0f), L"Change the battery!");
    // An unknown type gives "---" here, not the battery-change text.
    EXPECT_EQ(Battery(7).GetLifeText(25.0f, 120.0f), L"---");
    // A fractional temperature is printed with its decimal, and only the prefix is checked.
    EXPECT_EQ(Battery(2).GetLifeText(-20.5f, 120.0f).rfind(L"At the temperature -20.5 \u00B0C\t- ", 0), 0u);

    // Capacity scaled so that type 2 at 25 °C (factor 0.4375 over 0.0265 mA) gives the wanted whole hours.
    const auto text = [](double hours) {
        // Adding half an hour keeps float rounding from truncating the result one hour short.
        const float capacity = static_cast<float>((hours + 0.5) * 0.0265 / 0.4375);
        return CDeviceBatteryInfo(1000.0f, 1000.0f, 10.0f, capacity, 2).GetLifeText(25.0f, 120.0f);
    };
    EXPECT_EQ(text(30), L"At the temperature 25 \u00B0C\t- 1 d 6 h");
    EXPECT_EQ(text(24), L"At the temperature 25 \u00B0C\t- 1 d ");
    EXPECT_EQ(text(5), L"At the temperature 25 \u00B0C\t- 5 h");
    // 697 h is 29 d 1 h, still under thirty days, so the hours show. 721 h reaches 30 d, and the
    // hour is dropped.
    EXPECT_EQ(text(29 * 24 + 1), L"At the temperature 25 \u00B0C\t- 29 d 1 h");
    EXPECT_EQ(text(30 * 24 + 1), L"At the temperature 25 \u00B0C\t- 30 d ");
}

TEST(CDeviceBatteryInfoTest, BatteryTypeNames)
{
    EXPECT_EQ(CDeviceBatteryInfo::GetBatteryTypeName(1), L"Li/MnO2 (-30\u00B0\u0421\u2026+70\u00B0\u0421, Renata)");
    EXPECT_EQ(CDeviceBatteryInfo::GetBatteryTypeName(2), L"Li/SOCl2 (-30\u00B0C\u2026+60\u00B0C)");
    // An unsupported type yields its number in front of a fixed message.
    EXPECT_EQ(CDeviceBatteryInfo::GetBatteryTypeName(9), L"9. This type is not supported by the programm.");
}

TEST(CDeviceBatteryInfoTest, TakesItsFiguresFromTheSettingsHeader)
{
    CDeviceProfileHeader header;
    header.ActiveTime = 1000.0f;
    header.ActiveCurrent = 1000.0f;
    header.IdleCurrent = 10.0f;
    header.BatteryCapacity = 1000.0f;
    header.BatteryType = 2;
    // The header constructor yields the same 16509 hours as the direct figures.
    EXPECT_EQ(CDeviceBatteryInfo(header).GetLifeHours(25.0f, 120.0f).count(), 16509);
}

}  // namespace
