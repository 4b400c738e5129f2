// String-table ids of the device domain's texts.
#pragma once

#include <cstdint>

// Sensor type names, one id per named code in code order; the undefined name follows the last.
inline constexpr std::uint32_t IDS_SENSOR_TYPE_FIRST = 41330;
inline constexpr std::uint32_t IDS_SENSOR_TYPE_UNDEFINED = 41375;

// Quantities and symbols of unit codes: the undefined code, "not set", then codes 0..11.
inline constexpr std::uint32_t IDS_MEASUNIT_QUANTITY_UNDEFINED = 41400;
inline constexpr std::uint32_t IDS_MEASUNIT_QUANTITY_NOTSET = 41401;
inline constexpr std::uint32_t IDS_MEASUNIT_QUANTITY_FIRST = 41402;
inline constexpr std::uint32_t IDS_MEASUNIT_SYMBOL_UNDEFINED = 41500;
inline constexpr std::uint32_t IDS_MEASUNIT_SYMBOL_NOTSET = 41501;
inline constexpr std::uint32_t IDS_MEASUNIT_SYMBOL_FIRST = 41502;

// Decimal multipliers.
inline constexpr std::uint32_t IDS_MULTIPLIER_NANO = 41700;
inline constexpr std::uint32_t IDS_MULTIPLIER_MICRO = 41701;
inline constexpr std::uint32_t IDS_MULTIPLIER_MILLI = 41702;
inline constexpr std::uint32_t IDS_MULTIPLIER_NONE = 41703;
inline constexpr std::uint32_t IDS_MULTIPLIER_KILO = 41704;
inline constexpr std::uint32_t IDS_MULTIPLIER_MEGA = 41705;
