/*
 * Checks how CDeviceArchiveInfo turns a logging period, counted in half-seconds (2 gives "1
 * second"), and a record capacity into texts and a fill span. The fill span is capacity times
 * period/2 seconds, kept in 64 bits. The fill text lists only the nonzero day, hour, minute and
 * second parts. A zero period wins over a zero capacity. Standard periods get their listed name,
 * and any other period shows period/2 followed by "sec".
 */
#include "devices/CDeviceArchiveInfo.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace {

struct TextCase
{
    std::uint32_t period;
    std::uint32_t capacity;
    const wchar_t* periodText;
    const wchar_t* fillText;
};

TEST(CDeviceArchiveInfo, PeriodAndFillTexts)
{
    // Worked case: period 600 is 300 s, and 43200 records x 300 s = 12,960,000 s, exactly 150
    // days, so the text is "150d " with the zero parts left out. Period 7201 is not in the list
    // and shows 7201/2 as "3600 sec".
    const TextCase cases[] = {
        {0, 1000, L"Logging period is not set", L"Logging period is not set"},
        {0, 0, L"Logging period is not set", L"Logging period is not set"},
        {2, 0, L"1 second", L"Archive capacity is not set"},
        {2, 1000, L"1 second", L"16m 40s"},
        {600, 43200, L"5 minutes", L"150d "},
        {120, 65536, L"1 minute", L"45d 12h 16m "},
        {2, 86400, L"1 second", L"1d "},
        {14400, 1, L"2 hours", L"2h "},
        {6, 1, L"3 sec", L"3s"},
        {7, 20, L"3 sec", L"1m "},
        {1, 5, L"0 sec", L""},
        {7201, 3661, L"3600 sec", L"152d 13h "},
    };
    for (const TextCase& c : cases) {
        const CDeviceArchiveInfo info(c.period, c.capacity, 2, 7200);
        EXPECT_EQ(info.GetPeriodText(), c.periodText) << c.period;
        EXPECT_EQ(info.GetFillTimeText(), c.fillText) << c.period << " x " << c.capacity;
    }
}

TEST(CDeviceArchiveInfo, FillSpanHoldsTheProductOfTwoFullWidthNumbers)
{
    // 7/2 truncates to 3 s per record, and 3 s times 10 records gives 30.
    EXPECT_EQ(CDeviceArchiveInfo(7, 10, 2, 7200).GetFillTimeSpan().count(), 30);
    EXPECT_EQ(CDeviceArchiveInfo(0, 10, 2, 7200).GetFillTimeSpan().count(), 0);
    EXPECT_EQ(CDeviceArchiveInfo(10, 0, 2, 7200).GetFillTimeSpan().count(), 0);
    // With both inputs at their maximum, (2^32-1)/2 = 0x7FFFFFFF seconds per record times 2^32-1
    // records still fits the span without wrapping.
    const CDeviceArchiveInfo huge(0xFFFFFFFFu, 0xFFFFFFFFu, 2, 7200);
    EXPECT_EQ(static_cast<std::uint64_t>(huge.GetFillTimeSpan().count()), 0xFFFFFFFFull * 0x7FFFFFFFull);
    EXPECT_EQ(huge.GetFillTimeText(), L"106751991092735d 5h 47m 45s");
}

TEST(CDeviceArchiveInfo, HoldsAllStandardPeriodsWhateverTheBoundsAndCopiesOwnList)
{
    const std::vector<std::pair<std::uint32_t, std::wstring>> expected = {
        {2, L"1 second"},     {4, L"2 seconds"},   {10, L"5 seconds"},   {20, L"10 seconds"},
        {30, L"15 seconds"},  {40, L"20 seconds"}, {60, L"30 seconds"},  {120, L"1 minute"},
        {240, L"2 minutes"},  {360, L"3 minutes"}, {600, L"5 minutes"},  {1200, L"10 minutes"},
        {1800, L"15 minutes"}, {2400, L"20 minutes"}, {3600, L"30 minutes"}, {7200, L"1 hour"},
        {14400, L"2 hours"}};

    // The bounds 20..600 leave out most of the expected list, yet Periods still holds all 17
    // entries.
    auto source = std::make_unique<CDeviceArchiveInfo>(1200, 4096, 20, 600);
    EXPECT_EQ(source->Period, 1200u);
    EXPECT_EQ(source->Capacity, 4096u);
    EXPECT_EQ(source->MinPeriod, 20u);
    EXPECT_EQ(source->MaxPeriod, 600u);
    const CDeviceArchiveInfo copy(*source);
    // Destroying the source shows that the copy's Periods list does not depend on it.
    source.reset();

    EXPECT_EQ(copy.Period, 1200u);
    EXPECT_EQ(copy.Capacity, 4096u);
    EXPECT_EQ(copy.MinPeriod, 20u);
    EXPECT_EQ(copy.MaxPeriod, 600u);
    std::vector<std::pair<std::uint32_t, std::wstring>> actual;
    for (const ArchPeriodDescr& descr : copy.Periods)
        actual.emplace_back(descr.Period, descr.Name);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(copy.GetPeriodText(), L"10 minutes");
}

}  // namespace
