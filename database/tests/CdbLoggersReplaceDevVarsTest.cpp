/*
 * Checks that ReplaceDevVars rewrites one device type's variable list. Rows sent with an id keep
 * that id, rows sent with id 0 get the id the database assigns, and rows left out of the list are
 * deleted. Other types' rows are left alone. When any row is refused the call answers false, names
 * the refused row through its optional out-parameter, and leaves the committed rows as the
 * previous successful call left them.
 */
#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the initializer order, so begin() is the first row and std::next(begin()) the second; the
// test reads the assigned ids back by that position.
CDBRowList<CDBDevVarDescr> Variables(std::initializer_list<CDBDevVarDescr> rows)
{
    CDBRowList<CDBDevVarDescr> list;
    for (const CDBDevVarDescr& row : rows)
        list.AddTail(row);
    return list;
}

}

using CdbLoggersReplaceDevVarsTest = CdbLoggersFixture;

TEST_F(CdbLoggersReplaceDevVarsTest, KeptRowsKeepTheirIdsAndAFailureKeepsNothing)
{
    CDBRowList<CDBDevVarDescr> first =
        Variables({{0, 7, L"Keep", 6, 3, 0x10, 0}, {0, 7, L"Drop", 0, 1, 0x20, 1}});
    // Both rows start with id 0, so nonzero ids afterwards show that the call writes the assigned
    // ids back into the passed list.
    ASSERT_TRUE(m_db.ReplaceDevVars(7, first));
    const std::int32_t keepId = first.begin()->m_id;
    const std::int32_t dropId = std::next(first.begin())->m_id;
    ASSERT_NE(0, keepId);
    ASSERT_NE(0, dropId);
    // A row of type 8, which each replace of type 7 below must leave in place.
    ASSERT_GT(m_db.AddDevVar(CDBDevVarDescr(0, 8, L"Other type", 0, 1, 0, 0)), 0);

    CDBRowList<CDBDevVarDescr> second =
        Variables({{keepId, 7, L"Keep", 6, 4, 0x10, 1}, {0, 7, L"New 'quoted'", 2, 1, 0x30, 0}});
    ASSERT_TRUE(m_db.ReplaceDevVars(7, second));
    const std::int32_t newId = std::next(second.begin())->m_id;
    // The kept row's id is not replaced, while "Drop" is gone, leaving exactly keepId and the id
    // just assigned to the new row.
    EXPECT_EQ(keepId, second.begin()->m_id);
    EXPECT_EQ((std::vector<std::int32_t>{keepId, newId}),
              Committed("select ID from DEVVAR where DEVTYPE_ID = 7 order by ID"));
    EXPECT_EQ((std::vector<std::int32_t>{4}),
              Committed("select VARSIZE from DEVVAR where ID = " + std::to_string(keepId)));
    EXPECT_EQ(1, CommittedCount("select count(*) from DEVVAR where DEVTYPE_ID = 8"));

    struct Case {
        const char* what;
        CDBRowList<CDBDevVarDescr> rows;
        std::wstring failedName;
    };
    const std::wstring tooLong(200, L'v');
    std::vector<Case> cases;
    // The first row would change VARSIZE from 4 to 9; the failure of the second row must undo that
    // as well.
    cases.push_back({"a name the column cannot hold", Variables({{keepId, 7, L"Keep", 6, 9, 0x10, 1},
                                                                  {0, 7, tooLong, 0, 1, 0, 0}}), tooLong});
    // dropId was deleted by the second replace, so sending it again is refused rather than
    // inserted under that id.
    cases.push_back({"an id the type no longer has", Variables({{dropId, 7, L"Drop", 0, 1, 0x20, 1}}), L"Drop"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring failedName;
        EXPECT_FALSE(m_db.ReplaceDevVars(7, c.rows, &failedName));
        EXPECT_EQ(c.failedName, failedName);
        EXPECT_EQ((std::vector<std::int32_t>{keepId, newId}),
                  Committed("select ID from DEVVAR where DEVTYPE_ID = 7 order by ID"));
        EXPECT_EQ((std::vector<std::int32_t>{4}),
                  Committed("select VARSIZE from DEVVAR where ID = " + std::to_string(keepId)));
    }
    // The data-access object goes on working after the failures.
    CDBRowList<CDBDevVarDescr> none;
    // An empty list deletes every variable of the type and still answers true.
    ASSERT_TRUE(m_db.ReplaceDevVars(7, none));
    EXPECT_EQ(0, CommittedCount("select count(*) from DEVVAR where DEVTYPE_ID = 7"));
}
