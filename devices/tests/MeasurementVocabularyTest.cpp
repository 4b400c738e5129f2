/*
 * Checks the measurement vocabulary's texts. Every resource id in its ranges must load, and
 * measure-unit codes become a quantity joined to a symbol. Multiplier exponents get a name, and
 * sensor codes map to names, with gaps falling back to an undefined text. The tests also check the
 * order and values of the unit-multiplier table and the KX5 sensor list.
 */
#include "devices/DeviceStringIds.h"
#include "devices/MeasurementVocabulary.h"
#include "foundation/ResourceStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(MeasurementVocabularyTest, EveryTextIdOfTheVocabularyLoads)
{
    struct Range {
        std::uint32_t first;
        std::uint32_t last;
    };
    // Both ends of each range are inclusive; a range whose first id is above its last checks
    // nothing.
    const Range ranges[] = {
        {IDS_SENSOR_TYPE_FIRST, IDS_SENSOR_TYPE_UNDEFINED},
        {IDS_MEASUNIT_QUANTITY_UNDEFINED, IDS_MEASUNIT_QUANTITY_FIRST + 11},
        {IDS_MEASUNIT_SYMBOL_UNDEFINED, IDS_MEASUNIT_SYMBOL_FIRST + 11},
        {IDS_MULTIPLIER_NANO, IDS_MULTIPLIER_MEGA},
    };
    for (const Range& range : ranges) {
        for (std::uint32_t id = range.first; id <= range.last; ++id) {
            SCOPED_TRACE(id);
            EXPECT_NE(LoadResourceString(id), L"???");
        }
    }
}

TEST(MeasurementVocabularyTest, UnitTextsJoinQuantityAndSymbol)
{
    const struct {
        std::uint16_t code;
        const wchar_t* text;
    } cases[] = {
        {0, L"Temperature, °C"},
        {1, L"Temperature, °F"},
        {2, L"Pressure, Pa"},
        {3, L"Pressure, kgf/cm2"},
        {4, L"Level, m"},
        {5, L"Flow Rate, m3/h"},
        {6, L"Amperage, A"},
        {7, L"Voltage, V"},
        {8, L"Power, W"},
        {9, L"Power, VA"},
        {10, L"Humidity, %"},
        {11, L"CO2, ppm"},
        {12, L"Measure Unit Undefined, ?"},
        {0xFFFE, L"Measure Unit Undefined, ?"},
        {0xFFFF, L"Measure Unit Not Set, --"},
    };
    // Codes 0 to 11 are named. Codes past them, such as 12 and 0xFFFE, fall back to the undefined
    // unit, while 0xFFFF reads as not set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetMeasureUnitText(c.code), c.text);
    }
    EXPECT_EQ(GetMeasureQuantityName(5), L"Flow Rate");
    EXPECT_EQ(GetMeasureUnitSymbol(0xFFFF), L"--");
}

TEST(MeasurementVocabularyTest, MultiplierNamesNamedAndFormatted)
{
    const struct {
        std::int8_t exponent;
        const wchar_t* text;
    } cases[] = {
        {-9, L"x 10 e-9 (nano)"},
        {-6, L"x 10 e-6 (micro)"},
        {-3, L"x 10 e-3 (milli)"},
        {0, L"x 1 (without multiplier)"},
        {3, L"x 10 e+3 (kilo)"},
        {6, L"x 10 e+6 (mega)"},
        {2, L"x 10 e+2"},
        {-1, L"x 10 e-1"},
        {-128, L"x 10 e-128"},
        {127, L"x 10 e+127"},
    };
    // Only -9, -6, -3, 0, 3 and 6 get a prefix name in parentheses. Other exponents, from -128 up
    // to 127, get only the signed power, with a plus sign when positive.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.exponent));
        EXPECT_EQ(GetMultiplierName(c.exponent), c.text);
    }
}

TEST(MeasurementVocabularyTest, SensorTypeNamesByCode)
{
    const struct {
        std::int32_t code;
        const wchar_t* text;
    } cases[] = {
        {0, L"Sensor Off"},
        {1, L"RTD TSM 50M W100=1,4260"},
        {13, L"RTD TSP Pt1000 W100=1,3850"},
        {20, L"Thermocouple Type K"},
        {30, L"Thermocouple Type M"},
        {44, L"Analog Voltage Input AN5 (0-100 mV)"},
        {52, L"Analog Current Input AT3 (4-20 mA)"},
        {63, L"Thermistor TST 10k NTC(B57861S0103)"},
        {80, L"NP1, Logic Level «0» – 0-3V, «1» – 7-12V"},
        {85, L"Dry Contact"},
        {96, L"Resistive Setpoint Adjuster 0 – 4800 Om, linear dependence"},
        {254, L"Reserved"},
        {255, L"Sensor On"},
        {14, L"Sensor Type Undefined"},
        {31, L"Sensor Type Undefined"},
        {97, L"Sensor Type Undefined"},
        {101, L"Sensor Type Undefined"},
        {253, L"Sensor Type Undefined"},
        {256, L"Sensor Type Undefined"},
        {-1, L"Sensor Type Undefined"},
    };
    // Codes in the gaps between named groups, such as 14, 31, 97 and 101, and codes outside 0 to
    // 255 fall back to the undefined name. 254 and 255 are named entries of their own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetSensorTypeName(c.code), c.text);
    }
}

TEST(MeasurementVocabularyTest, EveryNamedSensorTypeHasItsOwnName)
{
    std::set<std::wstring> names;
    int named = 0;
    // Walks every code from 0 to 255. No code may miss its resource, and the 45 named ones must
    // all differ, since the set would shrink on a duplicate.
    for (std::int32_t code = 0; code <= 255; ++code) {
        const std::wstring name = GetSensorTypeName(code);
        ASSERT_NE(name, L"???");
        if (name != L"Sensor Type Undefined") {
            ++named;
            names.insert(name);
        }
    }
    EXPECT_EQ(named, 45);
    EXPECT_EQ(names.size(), 45u);
}

TEST(MeasurementVocabularyTest, UnitMultiplierScalesToThePlainUnit)
{
    // Each entry's code equals its position, so the table can be indexed by code.
    for (std::size_t i = 0; i < UnitMultiplierTable.size(); ++i)
        EXPECT_EQ(UnitMultiplierTable[i].code, i);
    // Index 4 scales by a thousand, so 2.5 becomes 2500, and index 3 is the plain unit with factor
    // 1. From index 0 to 5 the table runs nano, micro, milli, one, kilo and mega.
    EXPECT_EQ(2.5f * UnitMultiplierTable[4].factor, 2500.0f);
    EXPECT_EQ(2.5f * UnitMultiplierTable[3].factor, 2.5f);
    // The nano factor is compared in double with a tolerance, because 1e-9 has no exact binary
    // value.
    EXPECT_NEAR(2.5 * UnitMultiplierTable[0].factor, 2.5e-9, 1e-15);
    EXPECT_FLOAT_EQ(UnitMultiplierTable[1].factor, 1e-6f);
    EXPECT_FLOAT_EQ(UnitMultiplierTable[2].factor, 1e-3f);
    EXPECT_FLOAT_EQ(UnitMultiplierTable[5].factor, 1e6f);
    // The table's names differ from the vocabulary's English texts: the plain entry is "x 1 " with
    // an empty prefix, and micro and mega carry Cyrillic names.
    EXPECT_EQ(UnitMultiplierTable[3].longName, L"x 1 ");
    EXPECT_TRUE(UnitMultiplierTable[3].shortPrefix.empty());
    EXPECT_EQ(UnitMultiplierTable[1].longName, L"x 10 e-6 (микро)");
    EXPECT_EQ(UnitMultiplierTable[5].shortPrefix, L"М");
}

TEST(MeasurementVocabularyTest, KX5SensorListInOrder)
{
    // The list follows these codes rather than its names, and it includes 101, which
    // GetSensorTypeName treats as undefined.
    const std::uint8_t codes[] = {0, 13, 52, 60, 61, 101, 102, 103};
    ASSERT_EQ(KX5SensorList.size(), std::size(codes));
    for (std::size_t i = 0; i < KX5SensorList.size(); ++i)
        EXPECT_EQ(KX5SensorList[i].code, codes[i]);
    EXPECT_EQ(KX5SensorList[0].name, L"0 - Отключен");
    EXPECT_EQ(KX5SensorList[2].name, L"52 - Ток 4..20 мА");
    EXPECT_EQ(KX5SensorList[3].name, L"60 - ТСТ 10k NTC(2322 633 8.103)");
}

}
