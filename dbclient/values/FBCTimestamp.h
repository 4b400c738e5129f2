// A date and a time of day of the database interface.
#pragma once

#include "dbclient/values/FBCDate.h"
#include "dbclient/values/FBCTime.h"

#include <compare>
#include <cstdint>

namespace FBC {

// Plain value without locks; every Date and Time operation applies to it.
class Timestamp : public Date, public Time
{
public:
    Timestamp() = default;

    // Copies through the checked setters, so copying an out-of-range value throws.
    Timestamp(const Timestamp& other);
    Timestamp& operator=(const Timestamp&) = default;

    // Throws as Date::SetDate and Time::SetTime do.
    Timestamp(int year, int month, int day, int hour, int minute, int second, int tenThousandths);

    // That day at midnight.
    explicit Timestamp(const Date& date);

    ~Timestamp() override = default;

    // The local date and time of day in whole seconds.
    void Now();

    // Move by a count of ten-thousandths of a second (a negative count moves the other way), carrying
    // whole days into the day number. The day number is not checked against the date range; a result
    // beyond 32 bits throws "Out of range" and keeps the old value.
    void Add(std::int64_t tenThousandths);
    void Subtract(std::int64_t tenThousandths);

    // By day number first, then by time of day.
    bool operator==(const Timestamp& other) const;
    std::strong_ordering operator<=>(const Timestamp& other) const;
};

}
