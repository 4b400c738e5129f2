// The standard logging periods by name, and the texts of a logger's period and of the time its archive takes to fill.
#include "devices/CDeviceArchiveInfo.h"

#include "foundation/ResourceStrings.h"

#include <array>
#include <utility>

namespace {

constexpr std::uint32_t IDS_PERIOD_FIRST = 40910;
constexpr std::uint32_t IDS_PERIOD_SECONDS = 40214;
constexpr std::uint32_t IDS_FILL_DAYS = 40215;
constexpr std::uint32_t IDS_FILL_HOURS = 40216;
constexpr std::uint32_t IDS_FILL_MINUTES = 40217;
constexpr std::uint32_t IDS_FILL_SECONDS = 40218;
constexpr std::uint32_t IDS_PERIOD_NOT_SET = 40935;
constexpr std::uint32_t IDS_CAPACITY_NOT_SET = 40936;

// Standard periods in half-seconds; their names have consecutive ids from IDS_PERIOD_FIRST.
constexpr std::array<std::uint32_t, 17> kStandardPeriods = {2,    4,    10,   20,   30,   40,   60,   120,  240,
                                                             360,  600,  1200, 1800, 2400, 3600, 7200, 14400};

}  // namespace

CDeviceArchiveInfo::CDeviceArchiveInfo(std::uint32_t period, std::uint32_t capacity, std::uint32_t minPeriod,
                                       std::uint32_t maxPeriod)
{
    // InitPeriodList resets all four figures to its defaults, so it has to run before these
    // assignments or it would overwrite the arguments.
    InitPeriodList();
    Period = period;
    Capacity = capacity;
    MinPeriod = minPeriod;
    MaxPeriod = maxPeriod;
}

CDeviceArchiveInfo::CDeviceArchiveInfo(const CDeviceArchiveInfo& other)
{
    // The period names are loaded again from the string table rather than taken from `other`; the
    // defaulted assignment, by contrast, copies the Periods list of `other`.
    InitPeriodList();
    Period = other.Period;
    Capacity = other.Capacity;
    MinPeriod = other.MinPeriod;
    MaxPeriod = other.MaxPeriod;
}

void CDeviceArchiveInfo::InitPeriodList()
{
    MinPeriod = 2;
    MaxPeriod = 7200;
    Period = 0;
    Capacity = 0;
    Periods.clear();
    // Each name's id is IDS_PERIOD_FIRST plus the period's index: the third entry, 10 half-seconds
    // (5 s), is named by IDS_PERIOD_FIRST + 2.
    for (std::size_t i = 0; i < kStandardPeriods.size(); ++i)
        Periods.emplace_back(kStandardPeriods[i],
                             LoadResourceString(IDS_PERIOD_FIRST + static_cast<std::uint32_t>(i)));
}

std::wstring CDeviceArchiveInfo::GetPeriodText() const
{
    if (Period == 0)
        return LoadResourceString(IDS_PERIOD_NOT_SET);
    for (const ArchPeriodDescr& descr : Periods)
        if (descr.Period == Period)
            return descr.Name;
    // Integer halving drops an odd half-second: a period of 5 half-seconds is shown as 2 seconds.
    return FormatResourceString(IDS_PERIOD_SECONDS, Period / 2);
}

std::chrono::seconds CDeviceArchiveInfo::GetFillTimeSpan() const
{
    // Widened to 64 bits before multiplying so a large capacity cannot overflow; Capacity 1000 at
    // Period 20 gives 10000 s.
    const std::uint64_t seconds = static_cast<std::uint64_t>(Capacity) * (Period / 2);
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

std::wstring CDeviceArchiveInfo::GetFillTimeText() const
{
    if (Period == 0)
        return LoadResourceString(IDS_PERIOD_NOT_SET);
    if (Capacity == 0)
        return LoadResourceString(IDS_CAPACITY_NOT_SET);

    const std::uint64_t t = static_cast<std::uint64_t>(Capacity) * (Period / 2);
    // d, h and m are totals, not remainders; each piece below subtracts the next larger unit. t =
    // 90061 gives d 1, h 25, m 1501, so 1 day, 1 hour, 1 minute and 1 second.
    const std::uint64_t d = t / 86400;
    const std::uint64_t h = t / 3600;
    const std::uint64_t m = t / 60;
    std::wstring text;
    if (d != 0)
        text += FormatResourceString(IDS_FILL_DAYS, d) + L' ';
    // A piece is added only when nonzero; a Period of 1 halves to 0, so every piece is skipped and
    // the text is empty.
    if (h != 24 * d)
        text += FormatResourceString(IDS_FILL_HOURS, h - 24 * d) + L' ';
    if (m != 60 * h)
        text += FormatResourceString(IDS_FILL_MINUTES, m - 60 * h) + L' ';
    if (t != 60 * m)
        text += FormatResourceString(IDS_FILL_SECONDS, t - 60 * m);
    return text;
}
