// Dates and timestamps to and from the engine's encoded form, the day number's range checked.
#include "dbclient/values/DateEncoding.h"

#include "dbclient/values/DayNumber.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <limits>

namespace FBC {

std::int32_t EncodeDate(const Date& date)
{
    // A timestamp moved by Add or Subtract may hold any day number; the engine's range ends with ours.
    if (date.DayNumber() < 0 || date.DayNumber() > MaxDayNumber)
        throw fbc_internals::LogicExceptionImpl("FBC::EncodeDate", "Out of range");
    return date.DayNumber() + EncodedDateOffset;
}

Date DecodeDate(std::int32_t encodedDate)
{
    Date date;
    date.SetDate(encodedDate > EncodedDateOffset - 1 ? encodedDate - EncodedDateOffset : 0);
    return date;
}

EncodedTimestamp EncodeTimestamp(const Timestamp& timestamp)
{
    EncodedTimestamp encoded;
    encoded.date = EncodeDate(timestamp);
    encoded.time = static_cast<std::uint32_t>(timestamp.TimeValue());
    return encoded;
}

Timestamp DecodeTimestamp(const EncodedTimestamp& encoded)
{
    if (encoded.time > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw fbc_internals::LogicExceptionImpl("Time::SetTime", "Invalid time value");
    Timestamp timestamp(DecodeDate(encoded.date));
    timestamp.SetTime(static_cast<std::int32_t>(encoded.time));
    return timestamp;
}

}
