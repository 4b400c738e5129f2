// The database client library's encoded dates and timestamps.
#pragma once

#include "dbclient/values/FBCDate.h"
#include "dbclient/values/FBCTimestamp.h"

#include <cstdint>

namespace FBC {

// Same layout as the client library's timestamp: days since 17 November 1858, then
// ten-thousandths of a second since midnight.
struct EncodedTimestamp
{
    std::int32_t date = 0;
    std::uint32_t time = 0;
};

// Encoded date of day number 0.
constexpr std::int32_t EncodedDateOffset = 15018;

// A day number outside the date range (a moved timestamp) throws "Out of range".
std::int32_t EncodeDate(const Date& date);

// An encoded date before day number 0 gives day 0; one past the date range throws "Out of range".
Date DecodeDate(std::int32_t encodedDate);

// The date as EncodeDate.
EncodedTimestamp EncodeTimestamp(const Timestamp& timestamp);

// The date as DecodeDate; a time of a whole day or more throws "Invalid time value".
Timestamp DecodeTimestamp(const EncodedTimestamp& encoded);

}
