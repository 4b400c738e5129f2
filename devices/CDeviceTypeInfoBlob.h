// CDeviceTypeInfoBlob: the stored form of CDeviceTypeInfo in the DATA blob of SUPDEVTYPE.
#pragma once

#include "devices/CDeviceTypeInfo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One object in the framework's object stream (CArchiveWriter), little-endian: the new-class tag 0xFFFF, the schema,
// the class name's length and its 8-bit characters, the class reference 0x8001, then the fields. Schema 3
// (written) holds six 32-bit fields and the unit-set byte, 48 bytes in all; schema 1 holds an unused 32-bit
// value after the label variable; schemas 0 and 2 hold the six 32-bit fields only. Stateless.
class CDeviceTypeInfoBlob
{
public:
    static constexpr std::uint16_t kNewClassTag = 0xFFFF;
    static constexpr std::uint16_t kClassReference = 0x8001;
    static constexpr std::uint16_t kSchema = 3;
    static constexpr char kClassName[] = "CDeviceTypeInfo";
    static constexpr std::size_t kSize = 48;

    // Schema 3; the modified flag is not stored.
    static std::vector<std::uint8_t> Write(const CDeviceTypeInfo& info);

    // Reads schemas 0 to 3 into `info` with the modified flag clear (a unit set of 0 for the older schemas).
    // An empty or truncated blob, another tag, class or class reference, a newer schema, or bytes after the
    // fields make it false with `error` saying what was found against what was expected; `info` is then
    // untouched and nothing past the blob's end is read.
    static bool Read(std::span<const std::uint8_t> blob, CDeviceTypeInfo& info, std::wstring& error);
};
