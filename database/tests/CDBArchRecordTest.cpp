// Tests of the archive value row and its list.
#include "database/CDBArchRecord.h"
#include "database/CDBArchRecordList.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Sets only the three fields the tests read.
CDBArchRecord Record(std::int32_t paramId, CTime time, double data)
{
    CDBArchRecord record;
    record.m_paramId = paramId;
    record.m_dateTime = time;
    record.m_data = data;
    return record;
}

TEST(DBArchRecordTest, DataTextHasTwoDecimalsAndAPoint)
{
    // Each text must have exactly two decimals and a point: -0.125 becomes -0.12, -3.999 rounds to
    // -4.00.
    const struct
    {
        double data;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"0.00"},
        {1.234, L"1.23"},
        {2.5, L"2.50"},
        {-0.125, L"-0.12"},
        {-3.999, L"-4.00"},
        {21.5, L"21.50"},
        {1e20, L"100000000000000000000.00"},
        {-std::numeric_limits<double>::max(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const std::wstring text = Record(1, 0, c.data).GetDataText();
        // A null text marks the case checked by length only.
        if (c.text)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_EQ(text.size(), 1u + 309u + 3u);
    }
    // A default-constructed record must print as zero.
    EXPECT_EQ(CDBArchRecord().GetDataText(), L"0.00");
}

TEST(DBArchRecordTest, ListCopyHoldsItsOwnCopiesInOrder)
{
    CDBArchRecordList list;
    list.AddTail(Record(1, 100, 1.0));
    list.AddTail(Record(2, 100, 2.0));
    // The copy must hold its own records: changing the source's first value to 9.0 and adding a
    // third leave the copy at 1.0, 2.0.
    CDBArchRecordList copy(list);
    list.begin()->m_data = 9.0;
    list.AddTail(Record(3, 100, 3.0));

    std::vector<double> data;
    for (const CDBArchRecord& record : copy)
        data.push_back(record.m_data);
    EXPECT_EQ(data, (std::vector<double>{1.0, 2.0}));
}

}
