// Raw archive records as a logger writes them, for the tests of the record checks.
#pragma once

#include "comm/ArchTime.h"
#include "comm/QBusChecksum.h"

#include <cstdint>
#include <vector>

namespace arch_test {

// Where the record keeps its checksum: before the fields (time only) or after them (time and data).
enum class ChecksumAt { Start, End };

// The fields' bytes with the checksum of the record's time in the chosen place; the checksum goes high
// byte first, or low byte first as a big-endian device of protocol version 4 writes it.
inline std::vector<std::uint8_t> MakeRecord(const std::vector<std::uint8_t>& fields, ChecksumAt at,
                                            const FBC::Timestamp& time, std::uint16_t period, bool lowFirst = false)
{
    const std::uint16_t timeChecksum = ArchTimeChecksum(time, period);
    const std::uint16_t checksum = at == ChecksumAt::Start ? timeChecksum : CalcCRC16(timeChecksum, fields);
    const std::uint8_t high = static_cast<std::uint8_t>(checksum >> 8);
    const std::uint8_t low = static_cast<std::uint8_t>(checksum & 0xFF);
    const std::vector<std::uint8_t> word = lowFirst ? std::vector<std::uint8_t>{low, high}
                                                    : std::vector<std::uint8_t>{high, low};
    std::vector<std::uint8_t> record = at == ChecksumAt::Start ? word : fields;
    record.insert(record.end(), at == ChecksumAt::Start ? fields.begin() : word.begin(),
                  at == ChecksumAt::Start ? fields.end() : word.end());
    return record;
}

}
