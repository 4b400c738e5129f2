/*
 * Checks that FormatG gives what printf's %g general format gives for a set of doubles: six
 * significant digits, exponent form for very small or large magnitudes, and "inf". It then checks
 * that the same texts come out while a decimal-comma locale is active.
 */
#include "foundation/NumberText.h"
#include "foundation/tests/CommaNumericLocale.h"
#include "testing/locale/MissingLocale.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Case {
    double value;
    const wchar_t* text;
};

const Case kCases[] = {
    {0, L"0"},
    {3.5, L"3.5"},
    {-2, L"-2"},
    {0.1, L"0.1"},
    {1e-9, L"1e-09"},
    {100000, L"100000"},
    {1e6, L"1e+06"},
    {123456789, L"1.23457e+08"},
    {32768.25, L"32768.2"},
    {std::numeric_limits<double>::infinity(), L"inf"},
};

void ExpectCases()
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatG(c.value), c.text);
    }
}

}

TEST(NumberTextTest, FormatGIsPrintfGeneralFormat)
{
    ExpectCases();
}

TEST(NumberTextTest, FormatGKeepsThePointUnderACommaLocale)
{
    const CommaNumericLocale comma;
    // Without that locale the cases would run under the default one and prove nothing about the
    // comma, so the test stops here instead.
    if (!comma.IsActive())
        return ReportMissingLocale("decimal-comma (de_DE.UTF-8)");
    ExpectCases();
}
