/*
 * Tests CKX5Info, a record of scalar settings, three-channel arrays, twelve changed flags and
 * archive and event-log geometry. Clear must zero everything. CopyFrom and assignment must take
 * every field and replace the target's flags with the source's. NormalizeChannelUnits rewrites
 * each channel's unit byte from its sensor type, sets UnitsChanged only when a byte changes and
 * never clears it.
 */
#include "devices/CKX5Info.h"

#include <gtest/gtest.h>

namespace {

// Every flag of the record, for comparing all twelve at once.
std::array<bool, 12> Flags(const CKX5Info& info)
{
    return {info.PeriodChanged, info.DailyCorrectionChanged, info.ChannelCountChanged, info.SensorTypeChanged,
            info.UnitsChanged, info.InclineChanged, info.OffsetChanged, info.LowLimitChanged,
            info.HighLimitChanged, info.ScaleMinChanged, info.ScaleMaxChanged, info.DelayedStartChanged};
}

// Only PeriodChanged and ScaleMaxChanged are set, so the other ten flags stay clear and the copy
// tests can tell set flags from cleared ones.
CKX5Info Filled()
{
    CKX5Info info;
    info.Period = 1200;
    info.Battery = 3.6f;
    info.DailyCorrection = -4;
    info.ChannelCount = 3;
    info.SensorType = {13, 52, 103};
    info.UnitByte = {0x03, 0x34, 0x5C};
    info.Incline = {1.0f, 2.0f, 3.0f};
    info.Offset = {-1.0f, 0.5f, 0.25f};
    info.LowLimit = {-40.0f, 4.0f, 0.0f};
    info.HighLimit = {85.0f, 20.0f, 5000.0f};
    info.ScaleMin = {-50.0f, 0.0f, 0.0f};
    info.ScaleMax = {100.0f, 25.0f, 10000.0f};
    info.DelayedStart = {45000, 86400};
    info.PeriodChanged = true;
    info.ScaleMaxChanged = true;
    info.ArchiveStart = 0x100;
    info.ArchiveSize = 0x7F00;
    info.EventLogStart = 0x8000;
    info.EventLogSize = 0x800;
    return info;
}

void ExpectSame(const CKX5Info& a, const CKX5Info& b)
{
    EXPECT_EQ(a.Period, b.Period);
    EXPECT_EQ(a.Battery, b.Battery);
    EXPECT_EQ(a.DailyCorrection, b.DailyCorrection);
    EXPECT_EQ(a.ChannelCount, b.ChannelCount);
    EXPECT_EQ(a.SensorType, b.SensorType);
    EXPECT_EQ(a.UnitByte, b.UnitByte);
    EXPECT_EQ(a.Incline, b.Incline);
    EXPECT_EQ(a.Offset, b.Offset);
    EXPECT_EQ(a.LowLimit, b.LowLimit);
    EXPECT_EQ(a.HighLimit, b.HighLimit);
    EXPECT_EQ(a.ScaleMin, b.ScaleMin);
    EXPECT_EQ(a.ScaleMax, b.ScaleMax);
    EXPECT_EQ(a.DelayedStart, b.DelayedStart);
    EXPECT_EQ(Flags(a), Flags(b));
    EXPECT_EQ(a.ArchiveStart, b.ArchiveStart);
    EXPECT_EQ(a.ArchiveSize, b.ArchiveSize);
    EXPECT_EQ(a.EventLogStart, b.EventLogStart);
    EXPECT_EQ(a.EventLogSize, b.EventLogSize);
}

TEST(CKX5InfoTest, ClearZeroesEveryFieldFlagAndGeometry)
{
    CKX5Info info = Filled();
    // Raised on top of the filled record, so Clear is seen to drop a flag beyond the two that
    // Filled sets.
    info.DelayedStartChanged = true;
    info.Clear();
    ExpectSame(info, CKX5Info());
    EXPECT_EQ(info.Period, 0);
    EXPECT_EQ(info.Battery, 0.0f);
    EXPECT_EQ(info.UnitByte, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(Flags(info), (std::array<bool, 12>{}));
    EXPECT_EQ(info.EventLogSize, 0u);
}

TEST(CKX5InfoTest, CopyFromTakesEveryFieldAndExactlyTheSourcesFlags)
{
    const CKX5Info source = Filled();
    CKX5Info target;
    // These flags are ones the source lacks, and the battery value differs from the source's.
    // After CopyFrom all of them must match the source, so flags are replaced, not merged.
    target.UnitsChanged = true;
    target.OffsetChanged = true;
    target.DelayedStartChanged = true;
    target.Battery = 1.0f;
    target.CopyFrom(source);
    ExpectSame(target, source);

    CKX5Info assigned;
    assigned.InclineChanged = true;
    // Plain assignment has to give the same result over a target holding a flag the source lacks.
    assigned = source;
    ExpectSame(assigned, source);
}

struct NormalizeCase {
    const char* name;
    std::array<std::uint8_t, 3> sensorTypes;
    std::array<std::uint8_t, 3> unitsBefore;
    std::array<std::uint8_t, 3> unitsAfter;
    bool changed;
};

TEST(CKX5InfoTest, NormalizeChannelUnitsFollowsTheSensorType)
{
    // Sensor types 13, 60, 61 and 102 bring unit 0x03, and type 103 brings the byte listed in the
    // 0x5C..0x5F range. Types 52, 101 and 0 and the unknown types keep their byte. changed is true
    // only when some byte differs.
    const NormalizeCase cases[] = {
        {"temperature, humidity, CO2", {13, 101, 103}, {0x0B, 0x53, 0x04}, {0x03, 0x53, 0x5C}, true},
        {"already agreeing", {60, 101, 103}, {0x03, 0x53, 0x5D}, {0x03, 0x53, 0x5D}, false},
        {"thermistor and SHT temperature", {61, 102, 0}, {0xFF, 0x00, 0x77}, {0x03, 0x03, 0x77}, true},
        {"current loop keeps multiplier codes 6 and 7", {52, 52, 52}, {0x06, 0x0F, 0x7E}, {0x06, 0x0F, 0x7E}, false},
        {"unknown types keep their byte", {200, 14, 255}, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}, false},
        {"CO2 keeps multiplier code 7", {0, 0, 103}, {0, 0, 0x07}, {0, 0, 0x5F}, true},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CKX5Info info;
        info.SensorType = c.sensorTypes;
        info.UnitByte = c.unitsBefore;
        // Period and its flag are set to show that normalising touches only the unit bytes and
        // UnitsChanged, and leaves the sensor types alone.
        info.Period = 10;
        info.PeriodChanged = true;
        info.NormalizeChannelUnits();
        EXPECT_EQ(info.UnitByte, c.unitsAfter);
        EXPECT_EQ(info.UnitsChanged, c.changed);
        EXPECT_EQ(info.SensorType, c.sensorTypes);
        EXPECT_EQ(info.Period, 10);
        EXPECT_TRUE(info.PeriodChanged);
    }
}

TEST(CKX5InfoTest, NormalizeNeverClearsUnitsChanged)
{
    // Every unit byte already agrees with its temperature sensor, so nothing changes, yet a flag
    // raised earlier stays set.
    CKX5Info info;
    info.SensorType = {60, 60, 60};
    info.UnitByte = {0x03, 0x03, 0x03};
    info.UnitsChanged = true;
    info.NormalizeChannelUnits();
    EXPECT_TRUE(info.UnitsChanged);
}

}
