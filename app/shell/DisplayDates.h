// Dates and times as the user interface shows them: in the way the language of the program's texts writes them.
#pragma once

#include "foundation/CTime.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>

class QCalendarWidget;
class QDateTimeEdit;

// The locale whose names and order the shown dates take: that of the language of the current string table
// ("uk_UA", "ru_RU"); the built-in English texts, and a language without a known locale, take the C locale's
// English forms ("14 Dec 2026"). The process's own locale plays no part. Dates only: numbers are never formatted
// with it and keep '.'.
QLocale DisplayLocale();
// The same for a given language identifier (0 is the built-in English).
QLocale DisplayLocaleOf(std::uint16_t language);

// The locale's short date with the year in four digits: "dd.MM.yyyy" in Ukrainian and Russian, "d MMM yyyy" in
// English. Day before month in all three.
QString DisplayDateFormat();
// The locale's time of day with seconds and without a time zone: "HH:mm:ss" in all three.
QString DisplayTimeFormat();

QString FormatDisplayDate(const QDate& date);
// The local date of a moment; "?" when the moment has no calendar date.
QString FormatDisplayDate(CTime time);
// A moment on the local clock: the abbreviated weekday, the date and the time of day ("пн 14.12.2026 01:11:53",
// "Mon 14 Dec 2026 01:11:53"); "?" when the moment has no calendar date.
QString FormatDisplayDateTime(CTime time);

// Gives a date, time or date-and-time picker (and the calendar it drops down) the display locale and forms,
// keeping its value. Call again after a language switch.
void ShowInDisplayForm(QDateTimeEdit& edit);
// Month and weekday names, and the first day of the week, of the display locale.
void ShowInDisplayForm(QCalendarWidget& calendar);
