// Texts of measurement unit codes, decimal multipliers and sensor types; the KX5 multiplier and sensor tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Unit code meaning that no unit is set.
inline constexpr std::uint16_t kMeasureUnitNotSet = 0xFFFF;

// The quantity of a unit code (0..11), "Measure Unit Not Set" for 0xFFFF, "Measure Unit Undefined" otherwise.
std::wstring GetMeasureQuantityName(std::uint16_t unitCode);
// The unit symbol of a unit code, "--" for 0xFFFF, "?" for an undefined code.
std::wstring GetMeasureUnitSymbol(std::uint16_t unitCode);
// Quantity and symbol as "<quantity>, <symbol>".
std::wstring GetMeasureUnitText(std::uint16_t unitCode);
// The multiplier of a power of ten: a named text for -9, -6, -3, 0, 3 and 6, else "x 10 e<signed exponent>".
std::wstring GetMultiplierName(std::int8_t exponent);
// The name of a sensor type code; "Sensor Type Undefined" for a code without a name.
std::wstring GetSensorTypeName(std::int32_t sensorType);

// One multiplier of the KX5 model: a value given with it times `factor` is the value in the plain unit.
struct UnitMultiplierDescr {
    std::uint8_t code;
    float factor;
    std::wstring_view longName;
    std::wstring_view shortPrefix;
};

// Indexed by the multiplier code (bits 2-0 of a KX5 unit byte). Codes 6 and 7 fit the bit field but have
// no entry: callers check the code against the table's size.
inline constexpr std::array<UnitMultiplierDescr, 6> UnitMultiplierTable{{
    {0, 1e-9f, L"x 10 e-9 (нано)", L"н"},
    {1, 1e-6f, L"x 10 e-6 (микро)", L"мк"},
    {2, 1e-3f, L"x 10 e-3 (милли)", L"м"},
    {3, 1.0f, L"x 1 ", L""},
    {4, 1e3f, L"x 10 e+3 (кило)", L"к"},
    {5, 1e6f, L"x 10 e+6 (мега)", L"М"},
}};

// One sensor type that a KX5 channel accepts.
struct KX5SensorDescr {
    std::uint8_t code;
    std::wstring_view name;
};

inline constexpr std::array<KX5SensorDescr, 8> KX5SensorList{{
    {0, L"0 - Отключен"},
    {13, L"13 - Pt1000 W100 = 1.3850"},
    {52, L"52 - Ток 4..20 мА"},
    {60, L"60 - ТСТ 10k NTC(2322 633 8.103)"},
    {61, L"61 - ТСТ 10k NTC(2322 640 6.103)"},
    {101, L"101 - SHT_RH"},
    {102, L"102 - SHT_T"},
    {103, L"103 - K-30 (CO2)"},
}};
