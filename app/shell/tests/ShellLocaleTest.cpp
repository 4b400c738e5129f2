// Typed numbers, number texts and "%c" date-time texts under a user locale with a decimal comma and UTF-8.
#include "app/shell/ShellLocale.h"

#include "testing/locale/MissingLocale.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The whole C library locale as a Qt program gets it from a German environment; put back when it goes.
class GermanLocale
{
public:
    GermanLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool IsActive() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

constexpr CTime kMarch12th2026Noon = 1773316800;  // 2026-03-12 12:00:00 UTC

}

TEST(ShellLocaleTest, TypedNumbersUnderAGermanLocale)
{
    GermanLocale locale;
    if (!locale.IsActive())
        return ReportMissingLocale("de_DE.UTF-8");
    ApplyLocaleRule();

    const struct {
        const char* typed;
        double value;
    } cases[] = {
        {"5,5", 5.5}, {"5.5", 5.5}, {"  -12,25\t", -12.25}, {"+2", 2}, {"1e3", 1000},
        {"", 0},      {"abc", 0},   {"5x", 0},             {"5,5,5", 0}, {"inf", 0}, {"nan", 0}, {"+-1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_DOUBLE_EQ(c.value, ReadTypedNumber(QString::fromUtf8(c.typed)));
    }
    // What the fields of a logger tell apart: a text that is no number, and a number nothing can hold.
    EXPECT_EQ(std::optional<double>(0.0), ParseTypedNumber(QStringLiteral("5x")));
    EXPECT_EQ(std::nullopt, ParseTypedNumber(QStringLiteral("-1e999")));
    EXPECT_EQ(std::optional<double>(-2.5e300), ParseTypedNumber(QStringLiteral("-2,5e300")));
    EXPECT_EQ(QStringLiteral("0.1"), FormatNumber(0.1));
    EXPECT_EQ(QStringLiteral("1234.5"), FormatNumber(1234.5));
}

TEST(ShellLocaleTest, DateTimeTextComesInTheUserLocaleAndCharacterSet)
{
    GermanLocale locale;
    if (!locale.IsActive())
        return ReportMissingLocale("de_DE.UTF-8");
    ApplyLocaleRule();
    ScopedTimeZone zone("UTC");

    const QString text = FormatLocalDateTime(kMarch12th2026Noon);

    EXPECT_TRUE(text.contains(QStringLiteral("Mär"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026"))) << text.toStdString();
}

TEST(ShellLocaleTest, LocalDateAndTimeNameTheMomentOnTheLocalClock)
{
    const ScopedTimeZone zone("Europe/Kyiv");
    // Winter is two hours ahead of UTC, summer three.
    EXPECT_EQ(1'768'471'200, LocalDateTimeToTime(QDate(2026, 1, 15), QTime(12, 0)));
    EXPECT_EQ(1'784'106'000, LocalDateTimeToTime(QDate(2026, 7, 15), QTime(12, 0)));
    EXPECT_EQ(1'784'106'000 + 59, LocalDateTimeToTime(QDate(2026, 7, 15), QTime(12, 0, 59)));
}
