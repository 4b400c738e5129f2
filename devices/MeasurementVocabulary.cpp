// Names and symbols of unit codes, multiplier names and sensor type names, from the string table.
#include "devices/MeasurementVocabulary.h"

#include "devices/DeviceStringIds.h"
#include "foundation/ResourceStrings.h"

#include <cstdio>

namespace {

// Unit codes 0 to 11 have their own quantity and symbol strings; any other code is undefined
// except the not-set mark, which both id functions test first.
constexpr std::uint16_t kLastUnitCode = 11;

// Gives the string id of a unit code's quantity: codes 0..11 sit at consecutive ids from
// IDS_MEASUNIT_QUANTITY_FIRST, so code 4 takes FIRST + 4. 0xFFFF is tested before the range check
// because it is also greater than 11 and would otherwise get the undefined text.
std::uint32_t QuantityId(std::uint16_t unitCode)
{
    if (unitCode == kMeasureUnitNotSet)
        return IDS_MEASUNIT_QUANTITY_NOTSET;
    if (unitCode > kLastUnitCode)
        return IDS_MEASUNIT_QUANTITY_UNDEFINED;
    return IDS_MEASUNIT_QUANTITY_FIRST + unitCode;
}

// Same scheme as QuantityId, over the symbol ids.
std::uint32_t SymbolId(std::uint16_t unitCode)
{
    if (unitCode == kMeasureUnitNotSet)
        return IDS_MEASUNIT_SYMBOL_NOTSET;
    if (unitCode > kLastUnitCode)
        return IDS_MEASUNIT_SYMBOL_UNDEFINED;
    return IDS_MEASUNIT_SYMBOL_FIRST + unitCode;
}

// Named sensor types in code order; their ids follow one another from IDS_SENSOR_TYPE_FIRST.
constexpr std::int32_t kNamedSensorTypes[] = {
    0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
    40, 41, 42, 43, 44,
    50, 51, 52,
    60, 61, 62, 63,
    80, 81, 85,
    92, 95, 96,
    254, 255,
};
// Keeps the table and the string ids in step: adding a code here without its string id, or a
// string id without its code, stops the build.
static_assert(IDS_SENSOR_TYPE_FIRST + std::size(kNamedSensorTypes) == IDS_SENSOR_TYPE_UNDEFINED);

}

std::wstring GetMeasureQuantityName(std::uint16_t unitCode)
{
    return LoadResourceString(QuantityId(unitCode));
}

std::wstring GetMeasureUnitSymbol(std::uint16_t unitCode)
{
    return LoadResourceString(SymbolId(unitCode));
}

std::wstring GetMeasureUnitText(std::uint16_t unitCode)
{
    return GetMeasureQuantityName(unitCode) + L", " + GetMeasureUnitSymbol(unitCode);
}

std::wstring GetMultiplierName(std::int8_t exponent)
{
    switch (exponent) {
    case -9: return LoadResourceString(IDS_MULTIPLIER_NANO);
    case -6: return LoadResourceString(IDS_MULTIPLIER_MICRO);
    case -3: return LoadResourceString(IDS_MULTIPLIER_MILLI);
    case 0: return LoadResourceString(IDS_MULTIPLIER_NONE);
    case 3: return LoadResourceString(IDS_MULTIPLIER_KILO);
    case 6: return LoadResourceString(IDS_MULTIPLIER_MEGA);
    default: break;
    }
    // Any other exponent is formatted in ASCII, so widening byte by byte gives the same text: 9
    // becomes "x 10 e+9", and even -128 fits the 16 bytes.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "x 10 e%+d", static_cast<int>(exponent));
    return std::wstring(text, text + length);
}

std::wstring GetSensorTypeName(std::int32_t sensorType)
{
    // Linear search in which the code's position, not the code itself, picks the id: code 20
    // stands at index 14 and takes IDS_SENSOR_TYPE_FIRST + 14.
    for (std::size_t i = 0; i < std::size(kNamedSensorTypes); ++i) {
        if (kNamedSensorTypes[i] == sensorType)
            return LoadResourceString(IDS_SENSOR_TYPE_FIRST + static_cast<std::uint32_t>(i));
    }
    return LoadResourceString(IDS_SENSOR_TYPE_UNDEFINED);
}
