// Byte size of one element of a device variable, by its device-map type code.
#pragma once

#include <cstdint>

// 0, 1 -> 1; 2, 3 -> 2; 4, 5, 6 -> 4; 8 -> 6; 9 -> 8; 7 and unknown codes -> 0.
std::uint32_t GetVariableTypeSize(std::uint8_t typeCode);
