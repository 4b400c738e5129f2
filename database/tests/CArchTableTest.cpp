// Tests of the archive table: values grouped into rows by time, whatever order they arrive in.
#include "database/CArchTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Builds a value with only the three fields the tests compare; data defaults to zero so tests that
// check only where values land can leave it out.
CDBArchRecord Record(std::int32_t paramId, CTime time, double data = 0.0)
{
    CDBArchRecord record;
    record.m_paramId = paramId;
    record.m_dateTime = time;
    record.m_data = data;
    return record;
}

// Each row as its time and the (PARAM_ID, DATA) pairs of its values in row order.
using Layout = std::vector<std::pair<CTime, std::vector<std::pair<std::int32_t, double>>>>;

// Walks the table in iteration order and flattens each row into its time and its (PARAM_ID, DATA)
// pairs, so a whole table compares with one EXPECT_EQ. On the way it checks that every value
// carries the time of the row that holds it.
Layout LayoutOf(const CArchTable& table)
{
    Layout layout;
    for (const CArchRow& row : table) {
        // emplace_back returns the new row, so values refers to that row's pair list. It stays
        // valid because nothing is added to layout until the inner loop ends.
        auto& values = layout.emplace_back(row.GetTime(), std::vector<std::pair<std::int32_t, double>>{}).second;
        for (const CDBArchRecord& value : row.GetValues()) {
            EXPECT_EQ(value.m_dateTime, row.GetTime());
            values.emplace_back(value.m_paramId, value.m_data);
        }
    }
    return layout;
}

// What the table must hold: rows by ascending time, values in arrival order, the first value of a
// (PARAM_ID, time) pair kept.
Layout Expected(const std::vector<CDBArchRecord>& records)
{
    // std::map keeps its keys sorted, which gives the ascending row order without a separate sort;
    // operator[] opens an empty row the first time a time is seen.
    std::map<CTime, std::vector<std::pair<std::int32_t, double>>> rows;
    for (const CDBArchRecord& record : records) {
        auto& values = rows[record.m_dateTime];
        // A linear search of the row's values decides duplicates. Only the first value of a
        // PARAM_ID at a time is kept: (1, 100, 1.0) then (1, 100, 5.0) leaves 1.0.
        const bool known = std::any_of(values.begin(), values.end(),
            [&record](const auto& value) { return value.first == record.m_paramId; });
        if (!known)
            values.emplace_back(record.m_paramId, record.m_data);
    }
    // Each map entry converts into one Layout row, in the map's ascending time order.
    return Layout(rows.begin(), rows.end());
}

// Feeds the records to AddRecord one at a time in the given order, which is what the ordering
// tests vary, then returns the resulting layout.
Layout Fill(const std::vector<CDBArchRecord>& records)
{
    CArchTable table;
    for (const CDBArchRecord& record : records)
        table.AddRecord(record);
    return LayoutOf(table);
}

TEST(ArchRowTest, AddRecordRefusesASecondValueOfAParameterAndValuesOfAnotherTime)
{
    // The row takes its time, 100, from this first record. The test expects -1 for a second value
    // of a parameter at the row's time, 0 for any value of another time whether its parameter is
    // known or not, and 1 for a new parameter at the row's time.
    CArchRow row(Record(1, 100, 1.0));
    EXPECT_EQ(row.AddRecord(Record(1, 100, 2.0)), -1);
    EXPECT_EQ(row.AddRecord(Record(1, 200, 2.0)), 0);
    EXPECT_EQ(row.AddRecord(Record(2, 200, 2.0)), 0);
    EXPECT_EQ(row.AddRecord(Record(2, 100, 2.0)), 1);
    EXPECT_EQ(row.AddRecord(Record(2, 100, 3.0)), -1);

    // Two values remain, and parameter 1 still holds its first value 1.0, not the refused 2.0.
    ASSERT_EQ(row.GetValues().GetCount(), 2u);
    EXPECT_EQ(row.GetValues().begin()->m_data, 1.0);
    // The copy must carry both the time and the two values.
    const CArchRow copy(row);
    EXPECT_EQ(copy.GetTime(), 100);
    EXPECT_EQ(copy.GetValues().GetCount(), 2u);
}

TEST(ArchTableTest, SamePairTwiceKeepsTheFirstValueAndParametersOfOneTimeShareARow)
{
    const std::vector<CDBArchRecord> records = {
        Record(1, 100, 1.0), Record(1, 100, 5.0), Record(2, 100, 2.0), Record(2, 200, 3.0)};
    // Parameter 1's second value at 100 is dropped, parameter 2 joins the row at 100, and its
    // value at 200 opens a second row.
    const Layout expected = {{100, {{1, 1.0}, {2, 2.0}}}, {200, {{2, 3.0}}}};
    EXPECT_EQ(Fill(records), expected);
}

TEST(ArchTableTest, RowsAscendWhateverTheArrivalOrder)
{
    std::vector<CDBArchRecord> ascending;
    // Times run from -3 to 11, scaled by 60 to -180 through 660, so times below zero are covered.
    // Each value's data is param * 1000 + time, e.g. 2005 for parameter 2 at time 5, so a value in
    // the wrong row shows up in the comparison.
    for (CTime time = -3; time < 12; ++time)
        for (std::int32_t param = 1; param <= 3; ++param)
            ascending.push_back(Record(param, time * 60, static_cast<double>(param * 1000 + time)));
    std::vector<CDBArchRecord> descending(ascending.rbegin(), ascending.rend());
    // Times before and after the remembered row in turn, with repeats.
    std::vector<CDBArchRecord> zigzag;
    // Parameter 1 steps down from 1000 by 10, parameter 2 up by 10, parameter 3 down by 5. Step 0
    // puts all three at 1000, and parameter 3 meets parameter 1's times at even steps, e.g. 990 at
    // step 2 against step 1, so rows are shared.
    for (CTime step = 0; step < 8; ++step) {
        zigzag.push_back(Record(1, 1000 - step * 10, 1.0));
        zigzag.push_back(Record(2, 1000 + step * 10, 2.0));
        zigzag.push_back(Record(3, 1000 - step * 5, 3.0));
    }

    std::vector<std::pair<const char*, std::vector<CDBArchRecord>>> orders = {
        {"ascending", ascending}, {"descending", descending}, {"zigzag", zigzag}};
    // A fixed seed makes the five shuffles the same on every run, so a failing order can be
    // reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 5; ++round) {
        // Each round mixes the grid and the zigzag values, so both sets arrive interleaved in a
        // random order.
        std::vector<CDBArchRecord> shuffled = ascending;
        shuffled.insert(shuffled.end(), zigzag.begin(), zigzag.end());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        orders.emplace_back("shuffled", shuffled);
    }
    for (const auto& [name, records] : orders) {
        SCOPED_TRACE(name);
        // Expected computes the answer without the table, so every order is checked against the
        // same ascending, first-value-wins layout.
        EXPECT_EQ(Fill(records), Expected(records));
    }
}

// Far more values between rows than wait apart at once: they settle in batches while more come, some of them
// into rows that settled before.
TEST(ArchTableTest, ManyValuesBetweenRowsSettleInBatchesAsTheyWouldOneByOne)
{
    std::vector<CDBArchRecord> records;
    // Parameter 1 fills every multiple of 20 up to 199980: 10000 rows.
    for (CTime time = 0; time < 200000; time += 20)
        records.push_back(Record(1, time, 1.0));
    // Parameter 2 takes the times in between (10, 30, ... 199990), so all of its values fall
    // between rows that already exist.
    for (CTime time = 10; time < 200000; time += 20)
        records.push_back(Record(2, time, 2.0));
    // Descending by 30 from 199990 down to 10, each parameter-3 value lands in an existing row,
    // alternately one of parameter 2 (199990) and one of parameter 1 (199960).
    for (CTime time = 199990; time >= 0; time -= 30)
        records.push_back(Record(3, time, 3.0));
    // Time 30 already holds parameter 2's value 2.0, so this late 9.0 must be dropped after all
    // the earlier values have settled.
    records.push_back(Record(2, 30, 9.0));
    EXPECT_EQ(Fill(records), Expected(records));
}

TEST(ArchTableTest, PositionsCountRowsAndTheEndStaysTheEnd)
{
    CArchTable table;
    // Taken while the table is empty, this end must still equal end() once rows exist.
    const CArchTable::const_iterator endBefore = table.end();
    EXPECT_EQ(table.begin(), table.end());
    // Times 100 down to 10 arrive in descending order: ten rows, so the first is 10 and begin + 3
    // is 40.
    for (CTime time = 100; time > 0; time -= 10)
        table.AddRecord(Record(1, time));
    EXPECT_EQ(endBefore, table.end());
    EXPECT_EQ(table.end() - table.begin(), 10);
    CArchTable::const_iterator at = table.begin();
    std::advance(at, 3);
    EXPECT_EQ(at->GetTime(), 40);
    // From 40, six steps reach the last row, 100; one more reaches end.
    EXPECT_EQ((at + 6)->GetTime(), 100);
    EXPECT_EQ(at + 7, table.end());
    // The test expects a step far past the last row to stop at end.
    EXPECT_EQ(at + 70, table.end());
    EXPECT_EQ((table.end() - 1)->GetTime(), 100);
    int rows = 0;
    // Counting up to the end taken before any insert still visits all ten rows.
    for (CArchTable::const_iterator row = table.begin(); row != endBefore; ++row)
        ++rows;
    EXPECT_EQ(rows, 10);
}

TEST(ArchTableTest, RemoveAllStartsAfresh)
{
    CArchTable table;
    table.AddRecord(Record(1, 300));
    // The two rows are in place before the clear, so what the table held before RemoveAll is
    // tested for any effect on later ordering.
    table.AddRecord(Record(1, 100));
    table.RemoveAll();
    EXPECT_TRUE(table.IsEmpty());
    table.AddRecord(Record(1, 200));
    table.AddRecord(Record(2, 50));
    table.AddRecord(Record(3, 150));
    // Arriving as 200, 50, 150, the new rows must come out as 50, 150, 200, and only the three new
    // values remain.
    const Layout expected = {{50, {{2, 0.0}}}, {150, {{3, 0.0}}}, {200, {{1, 0.0}}}};
    EXPECT_EQ(LayoutOf(table), expected);
}

}
