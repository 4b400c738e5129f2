// A calendar date of the database interface, held as a day number.
#pragma once

#include <cstdint>

namespace FBC {

// Plain value without locks. The day number counts days since 30 December 1899 (see DayNumber.h);
// the valid range is 0 to MaxDayNumber. A failing setter throws FBC::LogicException "Out of range"
// and keeps the old value.
class Date
{
public:
    Date() = default;
    Date(const Date&) = default;
    Date& operator=(const Date&) = default;
    virtual ~Date() = default;

    void SetDate(std::int32_t dayNumber);

    // A day past the month's end counts as its last day, day 0 as the last day of the previous month;
    // a month outside 1 to 12 or a negative day is refused.
    void SetDate(int year, int month, int day);

    // These throw when the stored number lies outside the range (a timestamp moved by Add or Subtract).
    void GetDate(int& year, int& month, int& day) const;
    int Year() const;
    int Month() const;
    int Day() const;

    // Today's date of the local clock.
    void Today();

    std::int32_t DayNumber() const { return m_dayNumber; }

protected:
    std::int32_t m_dayNumber = 0;
};

}
