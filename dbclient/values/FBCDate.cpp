// Setting a date from a day number or its parts, reading the parts back, and today's date.
#include "dbclient/values/FBCDate.h"

#include "dbclient/values/DayNumber.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <ctime>

namespace FBC {

namespace {

struct CalendarDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// Shared by GetDate and the three single-part accessors; the caller's context becomes the
// exception's Context, so a failure names the accessor that hit it, such as "Date::Year".
CalendarDate Split(std::int32_t dayNumber, const char* context)
{
    CalendarDate date;
    if (!SplitDayNumber(dayNumber, date.year, date.month, date.day))
        throw fbc_internals::LogicExceptionImpl(context, "Out of range");
    return date;
}

}

void Date::SetDate(std::int32_t dayNumber)
{
    if (dayNumber < 0 || dayNumber > MaxDayNumber)
        throw fbc_internals::LogicExceptionImpl("Date::SetDate", "Out of range");
    m_dayNumber = dayNumber;
}

void Date::SetDate(int year, int month, int day)
{
    // MakeDayNumber writes straight into m_dayNumber, so keeping the old value on a refusal rests
    // on it leaving its output alone when it returns false.
    if (!MakeDayNumber(year, month, day, m_dayNumber))
        throw fbc_internals::LogicExceptionImpl("Date::SetDate", "Out of range");
}

void Date::GetDate(int& year, int& month, int& day) const
{
    const CalendarDate date = Split(m_dayNumber, "Date::GetDate");
    year = date.year;
    month = date.month;
    day = date.day;
}

int Date::Year() const
{
    return Split(m_dayNumber, "Date::Year").year;
}

int Date::Month() const
{
    return Split(m_dayNumber, "Date::Month").month;
}

int Date::Day() const
{
    return Split(m_dayNumber, "Date::Day").day;
}

void Date::Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 2 become 2024 and
    // March.
    if (localtime_r(&now, &local) == nullptr
        || !MakeDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, m_dayNumber))
        throw fbc_internals::LogicExceptionImpl("Date::Today", "Out of range");
}

}
