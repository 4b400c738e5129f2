// The C numeric locale, typed numbers with ',' or '.', number texts, and local date-times to and from CTime.
#include "app/shell/ShellLocale.h"

#include "foundation/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>

void ApplyLocaleRule()
{
    std::setlocale(LC_NUMERIC, "C");
}

std::optional<double> ParseTypedNumber(const QString& text)
{
    std::string number = text.trimmed().toStdString();
    for (char& c : number) {
        if (c == ',')
            c = '.';
    }
    if (number.empty())
        return 0.0;
    // from_chars reads no leading '+', which a typed number may carry.
    const char* begin = number.data();
    const char* const end = begin + number.size();
    if (*begin == '+' && number.size() > 1 && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (stop != end)
        return 0.0;
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    return error == std::errc() ? value : 0.0;
}

double ReadTypedNumber(const QString& text)
{
    const std::optional<double> value = ParseTypedNumber(text);
    return value && std::isfinite(*value) ? *value : 0;
}

QString FormatNumber(double value)
{
    return QString::fromStdWString(FormatG(value));
}

QString FormatLocalDateTime(CTime time)
{
    // wcsftime takes the names of months and days from the locale as wide text, so no multibyte decoding can
    // garble them.
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    wchar_t text[128] = {};
    if (localtime_r(&seconds, &local) == nullptr || std::wcsftime(text, std::size(text), L"%c", &local) == 0)
        return QStringLiteral("?");
    return QString::fromWCharArray(text);
}

CTime LocalDateTimeToTime(const QDate& date, const QTime& time)
{
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    local.tm_sec = time.second();
    local.tm_isdst = -1;
    return static_cast<CTime>(std::mktime(&local));
}
