// A date and time that can also be invalid or null, as the calendar controls keep it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The time is a wall-clock time without zone. Comparisons are meaningful between valid values only.
struct CTkDateTime
{
    enum Status { Valid = 0, Invalid = 1, Null = 2 };

    QDateTime value;
    Status status = Null;

    static CTkDateTime Of(const QDate& date, const QTime& time = QTime(0, 0))
    {
        CTkDateTime result;
        if (date.isValid() && time.isValid()) {
            result.value = QDateTime(date, time, Qt::UTC);
            result.status = Valid;
        } else {
            result.status = Invalid;
        }
        return result;
    }
    static CTkDateTime MakeNull() { return {}; }
    static CTkDateTime MakeInvalid() { return {QDateTime(), Invalid}; }

    bool IsValid() const { return status == Valid; }
    bool IsNull() const { return status == Null; }
    QDate Date() const { return IsValid() ? value.date() : QDate(); }
    // The whole day of a valid value; others unchanged.
    CTkDateTime WholeDay() const { return IsValid() ? Of(value.date()) : *this; }

    friend bool operator==(const CTkDateTime& a, const CTkDateTime& b)
    {
        return a.status == b.status && (a.status != Valid || a.value == b.value);
    }
};
