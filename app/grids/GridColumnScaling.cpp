// Column widths that follow the window: the column area's new width and the columns scaled to it.
#include "app/grids/GridColumnScaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

std::optional<int> ColumnAreaWidthFor(int clientWidth, int frameWidth, int columnAreaWidth, int narrowestColumn)
{
    // m divides both ratios below, so the smaller of the column area and the narrowest column sets
    // how far a change must go before the columns move.
    const int m = std::min(columnAreaWidth, narrowestColumn);
    if (m <= 0)
        return std::nullopt;
    const long long shown = static_cast<long long>(frameWidth) + columnAreaWidth;
    if (clientWidth < shown) {
        // Example: frame 40, area 600, narrowest 50, client 620: q is 49/50, so narrower is 588;
        // 40 + 588 overshoots 620, so the area becomes 580.
        const float q = static_cast<float>(m - 1) / static_cast<float>(m);
        int narrower = static_cast<int>(q * static_cast<float>(columnAreaWidth));
        if (static_cast<long long>(frameWidth) + narrower > clientWidth)
            narrower = clientWidth - frameWidth;
        return narrower;
    }
    if (clientWidth > shown) {
        const float r = static_cast<float>(m + 1) / static_cast<float>(m);
        const float grown = r * static_cast<float>(columnAreaWidth);
        // Widening with the same numbers: the threshold is ceil(612) = 612, so a client of 645
        // (below 40 + 612) keeps the columns, while one of 700 gives 660.
        const auto threshold = static_cast<long long>(std::ceil(grown));
        if (clientWidth >= frameWidth + threshold)
            return clientWidth - frameWidth;
    }
    return std::nullopt;
}

std::vector<int> ScaledColumnWidths(const std::vector<int>& widths, int target)
{
    long long sum = 0;
    for (int width : widths)
        sum += width;
    if (sum <= 0)
        return widths;
    // Example: widths {20, 26, 26, 26} scaled to 500 give 102, 132, 132, 132, which add up to 498.
    const float factor = static_cast<float>(target) / static_cast<float>(sum);
    std::vector<int> scaled;
    scaled.reserve(widths.size());
    for (int width : widths)
        scaled.push_back(static_cast<int>(static_cast<float>(width) * factor));
    return scaled;
}

bool KeepsEveryColumn(const std::vector<int>& before, const std::vector<int>& after)
{
    // Only indices that both vectors have are compared.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] > 0 && after[i] <= 0)
            return false;
    return true;
}

std::vector<int> ShareWidthsByNeed(const std::vector<int>& needs, const std::vector<int>& weights, int area)
{
    std::vector<int> widths = needs;
    long long whole = 0;
    for (const int need : needs)
        whole += need;
    long long weightSum = 0;
    // last keeps its start value only when no weight is positive, and the early return below then
    // stops it being used.
    std::size_t last = widths.size();
    for (std::size_t col = 0; col < widths.size() && col < weights.size(); ++col) {
        if (weights[col] > 0) {
            weightSum += weights[col];
            last = col;
        }
    }
    const long long extra = area - whole;
    if (extra <= 0 || weightSum == 0)
        return widths;
    long long given = 0;
    for (std::size_t col = 0; col < widths.size() && col < weights.size(); ++col) {
        if (weights[col] <= 0)
            continue;
        const long long share = extra * weights[col] / weightSum;
        widths[col] += static_cast<int>(share);
        given += share;
    }
    // Example: needs {50, 80, 60}, weights {1, 0, 2}, area 300: extra 110 gives shares 36 and 73,
    // and the 1 left over goes to column 2, for {86, 80, 134}.
    widths[last] += static_cast<int>(extra - given);
    return widths;
}
