// The program's rule for the C library's locale, typed numbers and date-time texts.
#pragma once

#include "foundation/CTime.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// Puts the C library's numeric category back to "C" after QApplication has set every category from the
// environment: numbers keep '.' whatever the user's locale, while the character set follows it. Call it right after
// the QApplication is made.
void ApplyLocaleRule();

// A number as the user typed it: trimmed, ',' read as '.', a leading '+' allowed; a text that is not wholly a number
// ("", "abc", "5x") gives 0, a number beyond a double's range nothing. "inf" and "nan" give their values.
std::optional<double> ParseTypedNumber(const QString& text);

// As ParseTypedNumber, with 0 also for a number out of range or not finite ("1e999", "inf").
double ReadTypedNumber(const QString& text);

// A decimal value as "%g" shows it, with '.' whatever the locale.
QString FormatNumber(double value);

// The local date and time as "%c" gives it in the process's locale, decoded by the locale's own character set;
// "?" when the time has no calendar date. The program log's form: windows show FormatDisplayDateTime.
QString FormatLocalDateTime(CTime time);

// The moment a date and a time of day on the local clock name; daylight saving is the C library's decision.
CTime LocalDateTimeToTime(const QDate& date, const QTime& time);
