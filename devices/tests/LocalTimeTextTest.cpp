// The local date and time of the exchange texts under a UTF-8 user locale.
#include "devices/LocalTimeText_p.h"

#include "testing/locale/MissingLocale.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

TEST(LocalTimeTextTest, MonthNamesOfAUtf8LocaleComeOutWhole)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        return ReportMissingLocale("de_DE.UTF-8");
    ScopedTimeZone zone("UTC");

    const std::wstring text = local_time_text::FormatLocalTime(1773316800);  // 2026-03-12 12:00:00 UTC

    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_NE(std::wstring::npos, text.find(L"Mär")) << std::string(text.begin(), text.end());
}
