// The table view's rows: values gathered per column in any order, joined into one row per time.
#include "app/views/CTableColumnValues.h"
#include "app/views/CTableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One value as handed to CTableColumnValues::Add; state defaults to 0, so cases that leave it out
// print as "/0" in Layout.
struct Added {
    int column;
    CTime time;
    double data;
    std::int16_t state = 0;
};

// The rows as "time: cell cell", a cell being "data/state" or "-" without a value.
std::vector<std::string> Layout(const CTableRows& rows)
{
    std::vector<std::string> lines;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        std::string line = std::to_string(rows.TimeAt(row));
        line += ':';
        for (int col = 0; col < rows.ColumnCount(); ++col) {
            // A null pointer marks a cell with no value; data is cast to int, so only whole-number
            // test data prints exactly.
            const CTableRows::Value* value = rows.ValueAt(row, col);
            if (value == nullptr) {
                line += " -";
                continue;
            }
            line += ' ';
            line += std::to_string(static_cast<int>(value->data));
            line += '/';
            line += std::to_string(value->state);
        }
        lines.push_back(line);
    }
    return lines;
}

// Both objects are Reset to the same column count before use, and the gathered values are moved
// into the rows; columns outside 0..columns-1 are passed on to Add as they are.
CTableRows Filled(int columns, const std::vector<Added>& added)
{
    CTableColumnValues values;
    values.Reset(columns);
    for (const Added& value : added)
        values.Add(value.column, value.time, value.data, value.state);
    CTableRows rows;
    rows.Reset(columns);
    rows.Fill(std::move(values));
    return rows;
}

struct JoinCase {
    const char* name;
    std::vector<Added> added;
    std::vector<std::string> expected;
};

TEST(CTableRowsTest, ValuesJoinByTimeWhateverOrderTheyCameIn)
{
    // In the third case column 0 gets time 30 twice (3, then 9) and column 1 gets time 20 twice
    // (5, then 6); the rows show 3 and 5, the first value of each time.
    const JoinCase cases[] = {
        {"column by column, ascending, one sparse",
         {{0, 10, 1}, {0, 20, 2}, {0, 30, 3}, {1, 20, 7, 11}},
         {"10: 1/0 -", "20: 2/0 7/11", "30: 3/0 -"}},
        {"times only one column has interleave",
         {{0, 10, 1}, {0, 30, 3}, {1, 20, 7}, {1, 40, 8}},
         {"10: 1/0 -", "20: - 7/0", "30: 3/0 -", "40: - 8/0"}},
        {"out of order, the first value of a time kept",
         {{0, 30, 3}, {0, 10, 1}, {0, 30, 9}, {0, 20, 2}, {1, 20, 5}, {1, 20, 6}},
         {"10: 1/0 -", "20: 2/0 5/0", "30: 3/0 -"}},
        {"columns outside dropped",
         {{-1, 10, 1}, {2, 10, 1}, {1, 50, 5, 12}},
         {"50: - 5/12"}},
        {"nothing", {}, {}},
    };
    // Every case uses two columns, so columns -1 and 2 in the fourth case fall outside; the
    // streamed name tells which case failed.
    for (const JoinCase& c : cases)
        EXPECT_EQ(c.expected, Layout(Filled(2, c.added))) << c.name;
}

TEST(CTableRowsTest, ManyValuesOutOfOrderSpanningBlocksEndInTimeOrder)
{
    // Column 0 arrives newest first, column 1 ascending with every third time; both span several blocks.
    constexpr int kTimes = 10'000;
    std::vector<Added> added;
    for (int t = kTimes - 1; t >= 0; --t)
        added.push_back({0, t, static_cast<double>(t)});
    // A second value for time 5, which must be dropped: the loop below expects row 5 to hold 5,
    // not -1.
    added.push_back({0, 5, -1});
    for (int t = 0; t < kTimes; t += 3)
        added.push_back({1, t, static_cast<double>(2 * t)});
    const CTableRows rows = Filled(2, added);

    // Times 0 to 9999 each have a column 0 value, so there is one row per time, and row index
    // equals time.
    ASSERT_EQ(static_cast<std::size_t>(kTimes), rows.RowCount());
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        ASSERT_EQ(static_cast<CTime>(row), rows.TimeAt(row));
        const CTableRows::Value* first = rows.ValueAt(row, 0);
        ASSERT_NE(nullptr, first);
        ASSERT_EQ(static_cast<double>(row), first->data) << row;
        const CTableRows::Value* second = rows.ValueAt(row, 1);
        // Column 1 has a cell only on multiples of 3; e.g. row 9 holds 18, row 10 none.
        ASSERT_EQ(row % 3 == 0, second != nullptr) << row;
        if (second != nullptr) {
            ASSERT_EQ(static_cast<double>(2 * row), second->data) << row;
        }
    }
    // A row past the end and a column past the two in use both give null rather than failing.
    EXPECT_EQ(nullptr, rows.ValueAt(kTimes, 0));
    EXPECT_EQ(nullptr, rows.ValueAt(0, 2));
}

}
