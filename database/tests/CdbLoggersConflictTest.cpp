// Tests of the data-access object's changes that meet another program's uncommitted change of the same rows, on
// the embedded engine: another transaction of the fixture's attachment plays the other program.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Ints = std::vector<std::int32_t>;
using Pauses = std::vector<std::int64_t>;

// Type 1 with variable 10 and its template row, device 5 of that type with a logical parameter 50, label 7.
class CdbLoggersConflictTest : public CdbLoggersFixture
{
protected:
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* sql :
             {"insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS, HAS_VARS, HAS_TEMPLATE) values (1, 'A', '1', 0, 0)",
              "insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) values (10, 1, 'x', 'x', 0, 1)",
              "insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (100, 1, 10, 0, 'x')",
              "insert into DEVICE (ID, DEV_TYPE_ID, SERIAL_NO, STATE, HAS_LOGIC) values (5, 1, 'S5', 0, 1)",
              "insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (50, 5, 10, 0, 'x')",
              "insert into LABEL (ID, LABEL) values (7, 'seven')"})
            RunElsewhere(sql);
        m_db.SetConflictPause([this](std::chrono::milliseconds pause) {
            m_pauses.push_back(pause.count());
            if (m_onPause)
                m_onPause(static_cast<int>(m_pauses.size()));
        });
    }

    void TearDown() override
    {
        if (m_other && m_other->IsStarted())
            m_other->Rollback();
    }

    // The other program's transaction: `sql` run and left uncommitted, so the rows stay locked.
    void HoldElsewhere(const std::string& sql)
    {
        m_other = FBC::TransactionFactory(m_temp.Database(), 0, 1, 1, 0);
        m_other->Start();
        FBC::StatementFactory(m_temp.Database(), m_other, sql)->Execute();
    }

    // Ends the other program's transaction at the pause numbered `pause` (1 the first).
    void EndElsewhereAtPause(int pause, bool commit)
    {
        m_onPause = [this, pause, commit](int number) {
            if (number != pause)
                return;
            if (commit)
                m_other->Commit();
            else
                m_other->Rollback();
        };
    }

    // Commits whatever the connection holds, so that the committed rows show all a refused change left.
    bool CommitConnection() { return m_db.GetConnection().Commit(); }

    FBC::Transaction m_other;
    Pauses m_pauses;
    std::function<void(int)> m_onPause;
};

}  // namespace

// The other program ends its change during one of the pauses: the change goes through on the next try.
TEST_F(CdbLoggersConflictTest, AChangeMeetingAnotherProgramsLockIsTriedAgainAfterGrowingPauses)
{
    const struct
    {
        const char* name;
        const char* otherChange;
        int endAtPause;
        std::function<bool()> change;
        const char* check;
        Ints expected;
    } cases[] = {
        {"device row", "update DEVICE set STATE = 3 where ID = 5", 1,
         [this] { return m_db.UpdateDevice(CDBDeviceDescr(5, 1, L"S5", 9, 1)) == 5; },
         "select STATE from DEVICE where ID = 5", {9}},
        {"logical parameters together", "update DEVICELOGIC set ARCHIVAL = 0 where ID = 50", 3,
         [this] {
             CDBRowList<CDBDevLogicDescr> logics;
             logics.AddTail(CDBDevLogicDescr(0, 5, 10, 1, L"new", 1, 1));
             logics.AddTail(CDBDevLogicDescr(50, 5, 10, 0, L"x", 1, 1));
             return m_db.SaveDevLogics(logics);
         },
         "select count(*) from DEVICELOGIC where ARCHIVAL = 1", {2}},
        {"templates of a type", "delete from DEVTEMPLATE where ID = 100", 2,
         [this] { return m_db.DeleteDevTemplates(1); }, "select count(*) from DEVTEMPLATE", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pauses.clear();
        HoldElsewhere(c.otherChange);
        EndElsewhereAtPause(c.endAtPause, false);
        ClearLines();

        EXPECT_TRUE(c.change());
        Pauses expectedPauses;
        for (int i = 0; i < c.endAtPause; ++i)
            expectedPauses.push_back(std::int64_t{100} << i);
        EXPECT_EQ(m_pauses, expectedPauses);
        EXPECT_TRUE(CommitConnection());
        EXPECT_EQ(Committed(c.check), c.expected);
        // The refusals are warnings; nothing failed.
        for (const std::wstring& line : Lines())
            EXPECT_EQ(line.find(L"ERROR"), std::wstring::npos) << std::string(line.begin(), line.end());
    }
}

// Another program that keeps its change open past every try: the change is not made, the refusal is logged once
// at error level, and nothing of it waits in the transaction.
TEST_F(CdbLoggersConflictTest, ALockKeptThroughEveryTryFailsTheChangeWithAnErrorLine)
{
    HoldElsewhere("update SUPDEVTYPE set HAS_VARS = 1 where ID = 1");
    CDBDeviceTypeDescr type(1, 4, L"A", L"1", 0, 1);
    EXPECT_EQ(m_db.SaveDeviceType(type), 0);
    EXPECT_EQ(m_pauses, (Pauses{100, 200, 400, 800}));
    std::size_t errors = 0;
    for (const std::wstring& line : Lines())
        errors += line.find(L"ERROR") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_TRUE(CommitConnection());
    m_other->Rollback();
    EXPECT_EQ(Committed("select HAS_VARS * 10 + HAS_TEMPLATE from SUPDEVTYPE"), Ints{0});
}

// The unit takes the type's row first: while another program holds it, nothing of the unit runs; once that
// program has committed, the unit reads what it left and runs once.
TEST_F(CdbLoggersConflictTest, TypePartsWaitForAnotherProgramHoldingTheTypeAndSeeItsWork)
{
    HoldElsewhere("update SUPDEVTYPE set HAS_VARS = 1 where ID = 1");
    EndElsewhereAtPause(2, true);
    std::vector<std::int32_t> seenFlags;
    const bool changed = m_db.ChangeDeviceTypeParts(1, [&] {
        CDBDeviceTypeDescr type;
        if (!m_db.GetDeviceType(1, type))
            return false;
        seenFlags.push_back(type.m_hasVars);
        // The unit's own commits wait for its end.
        if (m_db.AddDevTemplate(CDBDevTemplateDescr(0, 1, 10, 1, L"x2", 0, 1)) == 0)
            return false;
        return CommittedCount("select count(*) from DEVTEMPLATE") == 1;
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(seenFlags, Ints{1});
    EXPECT_EQ(m_pauses, (Pauses{100, 200}));
    EXPECT_EQ(CommittedCount("select count(*) from DEVTEMPLATE"), 2);
}

// A unit whose work fails leaves none of its changes, also those its calls would have committed alone, and keeps
// the work an earlier call left uncommitted for that call's commit.
TEST_F(CdbLoggersConflictTest, AFailedUnitLeavesNothingOfItselfAndKeepsEarlierPendingWork)
{
    ASSERT_GT(m_db.AddDevLogic(CDBDevLogicDescr(0, 5, 10, 2, L"pending", 1, 1), false), 0);
    EXPECT_FALSE(m_db.ChangeDeviceTypeParts(1, [&] {
        EXPECT_TRUE(m_db.DeleteDevTemplates(1));
        EXPECT_GT(m_db.AddDevTemplate(CDBDevTemplateDescr(0, 1, 10, 1, L"x2", 0, 1)), 0);
        EXPECT_EQ(m_db.UpdateDevice(CDBDeviceDescr(5, 1, L"S5", 4, 1)), 5);
        return false;
    }));
    EXPECT_TRUE(m_pauses.empty());
    EXPECT_EQ(Committed("select ID from DEVTEMPLATE"), Ints{100});
    EXPECT_EQ(Committed("select STATE from DEVICE"), Ints{0});
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC where SHOWTEXT = 'pending'"), 0);
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC where SHOWTEXT = 'pending'"), 1);
}
