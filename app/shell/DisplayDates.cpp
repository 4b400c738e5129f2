// Dates and times in the form of the chosen language: texts, date editors and calendars.
#include "app/shell/DisplayDates.h"

#include "app/shell/CLanguageManager.h"
#include "foundation/CLanguageFiles.h"
#include "foundation/ResourceStrings.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The moment on the local clock; nothing when it has no calendar date.
std::optional<QDateTime> LocalDateTime(CTime time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    if (static_cast<CTime>(seconds) != time || ::localtime_r(&seconds, &local) == nullptr)
        return std::nullopt;
    // A leap second shows as the last second of its minute.
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)));
}

QString DateFormatOf(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year would be read back in another century.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString TimeFormatOf(const QLocale& locale)
{
    // The long form is the one with seconds; the zone it names is no part of a local time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    format.remove(zone);
    return format.trimmed();
}

}

QLocale DisplayLocaleOf(std::uint16_t language)
{
    if (language == 0 || language == CLanguageManager::kExeLanguage)
        return QLocale::c();
    const std::string name = CLanguageFiles::LocaleNameOfLanguage(language);
    if (name.empty())
        return QLocale::c();
    const QLocale locale(QString::fromStdString(name));
    return locale.language() == QLocale::C ? QLocale::c() : locale;
}

QLocale DisplayLocale()
{
    return DisplayLocaleOf(CurrentStringTableLanguage());
}

QString DisplayDateFormat()
{
    return DateFormatOf(DisplayLocale());
}

QString DisplayTimeFormat()
{
    return TimeFormatOf(DisplayLocale());
}

QString FormatDisplayDate(const QDate& date)
{
    const QLocale locale = DisplayLocale();
    return locale.toString(date, DateFormatOf(locale));
}

QString FormatDisplayDate(CTime time)
{
    const std::optional<QDateTime> local = LocalDateTime(time);
    return local ? FormatDisplayDate(local->date()) : QStringLiteral("?");
}

QString FormatDisplayDateTime(CTime time)
{
    const std::optional<QDateTime> local = LocalDateTime(time);
    if (!local)
        return QStringLiteral("?");
    const QLocale locale = DisplayLocale();
    return locale.dayName(local->date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(local->date(), DateFormatOf(locale)) + QLatin1Char(' ')
           + locale.toString(local->time(), TimeFormatOf(locale));
}

void ShowInDisplayForm(QDateTimeEdit& edit)
{
    const QLocale locale = DisplayLocale();
    edit.setLocale(locale);
    const QDateTimeEdit::Sections sections = edit.displayedSections();
    const bool date = (sections & QDateTimeEdit::DateSections_Mask) != 0;
    const bool time = (sections & QDateTimeEdit::TimeSections_Mask) != 0;
    if (date && time)
        edit.setDisplayFormat(DateFormatOf(locale) + QLatin1Char(' ') + TimeFormatOf(locale));
    else if (date)
        edit.setDisplayFormat(DateFormatOf(locale));
    else
        edit.setDisplayFormat(TimeFormatOf(locale));
}

void ShowInDisplayForm(QCalendarWidget& calendar)
{
    const QLocale locale = DisplayLocale();
    calendar.setLocale(locale);
    calendar.setFirstDayOfWeek(locale.firstDayOfWeek());
}
