// Archive time arithmetic: record numbers, the period grid and the time checksum of a record.
#pragma once

#include "dbclient/values/FBCTimestamp.h"

#include <cstdint>

// The period is a count of half-seconds (one half-second is 5000 ten-thousandths). A period of 0
// leaves every time stamp where it is and gives record number 0. Periods that do not divide a day
// are not on one grid across days: each day's grid starts at its midnight.

// Archiving periods since 1 January 2000 00:00:00 up to the time stamp, the time of day first cut
// down to whole periods. Days before 2000 keep their own day number. Computed in 64 bits; the
// record number is the low 32 bits.
std::uint32_t ArchRecordIndex(const FBC::Timestamp& timestamp, std::uint16_t period);

// The time stamp moved to the nearest period boundary of its day (a half period or more rounds up),
// carrying into the next day when it reaches midnight.
FBC::Timestamp ArchRoundToPeriod(const FBC::Timestamp& timestamp, std::uint16_t period);

// CRC-16 (start 0xFFFF) over the low bytes of ten-thousandths, seconds, minutes, hours, day of month,
// month and year - 2000 of the time stamp rounded to the period grid. A time that rounds to 24:00
// takes the next day's midnight.
std::uint16_t ArchTimeChecksum(const FBC::Timestamp& timestamp, std::uint16_t period);
