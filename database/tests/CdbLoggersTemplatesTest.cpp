// Tests of the templates, logical parameters and logging periods access of the data-access object on the
// embedded engine.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fills only the three fields the period tests compare, leaving the rest of the descriptor
// default.
CDBArchPeriodDescr Period(std::int32_t deviceId, CTime time, std::int32_t period)
{
    CDBArchPeriodDescr row;
    row.m_deviceId = deviceId;
    row.m_dateTime = time;
    row.m_period = period;
    return row;
}

// Sorted, so the comparisons do not depend on the order in which the database returns rows.
template <typename Row>
std::vector<std::wstring> ShowTexts(const CDBRowList<Row>& list)
{
    std::vector<std::wstring> texts;
    for (const Row& row : list)
        texts.push_back(row.m_showText);
    std::sort(texts.begin(), texts.end());
    return texts;
}

using CdbLoggersTemplatesTest = CdbLoggersFixture;

TEST_F(CdbLoggersTemplatesTest, TemplatesOfATypeAreStoredUpdatedAndDeletedTogether)
{
    CDBDevTemplateDescr temperature(0, 1, 10, 2, L"Temperature, 'inside'", 1, 5);
    temperature.m_id = m_db.AddDevTemplate(temperature);
    ASSERT_GT(temperature.m_id, 0);
    // A second template of type 1 and one of type 2, so the reads and the delete below must
    // separate the two types.
    ASSERT_GT(m_db.AddDevTemplate(CDBDevTemplateDescr(0, 1, 11, 0, L"Humidity", 0, 1)), 0);
    ASSERT_GT(m_db.AddDevTemplate(CDBDevTemplateDescr(0, 2, 12, 0, L"Other type", 1, 1)), 0);

    temperature.m_devVarIndex = 3;
    temperature.m_showText = L"м'ясо";
    temperature.m_archival = 0;
    temperature.m_measUnitId = 6;
    // UpdateDevTemplate answers the id of the row it changed.
    EXPECT_EQ(m_db.UpdateDevTemplate(temperature), temperature.m_id);

    CDBRowList<CDBDevTemplateDescr> templates;
    ASSERT_TRUE(m_db.GetDevTemplates(1, templates));
    EXPECT_EQ(ShowTexts(templates), (std::vector<std::wstring>{L"Humidity", L"м'ясо"}));
    const auto stored = std::find_if(templates.begin(), templates.end(),
        [&](const CDBDevTemplateDescr& row) { return row.m_id == temperature.m_id; });
    ASSERT_NE(stored, templates.end());
    EXPECT_EQ(stored->m_devTypeId, 1);
    EXPECT_EQ(stored->m_devVarId, 10);
    EXPECT_EQ(stored->m_devVarIndex, 3);
    EXPECT_EQ(stored->m_measUnitId, 6);
    EXPECT_EQ(stored->m_archival, 0);

    // Deletes every template of type 1 at once; the type 2 row must survive.
    ASSERT_TRUE(m_db.DeleteDevTemplates(1));
    templates.RemoveAll();
    ASSERT_TRUE(m_db.GetDevTemplates(1, templates));
    EXPECT_TRUE(templates.IsEmpty());
    // The list was emptied above and type 1 has no rows left, so only the type 2 template appears.
    ASSERT_TRUE(m_db.GetDevTemplates(2, templates));
    EXPECT_EQ(ShowTexts(templates), (std::vector<std::wstring>{L"Other type"}));
}

TEST_F(CdbLoggersTemplatesTest, LogicalParameterWaitsForACommitUnlessAskedToCommit)
{
    const std::int32_t pending = m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 10, 0, L"Pending", 1, 1), false);
    ASSERT_GT(pending, 0);
    // Committed reads through another path than m_db, so a row added without a commit is not yet
    // counted.
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC"), 0);

    const std::int32_t committed = m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 11, 1, L"Committed", 0, 2), true);
    ASSERT_GT(committed, 0);
    // Committing the second row also commits the first, which was still pending on the same
    // connection.
    EXPECT_EQ(Committed("select ID from DEVICELOGIC order by ID"), (std::vector<std::int32_t>{pending, committed}));

    CDBDevLogicDescr changed(committed, 7, 12, 4, L"O'Brien", 1, 3);
    EXPECT_EQ(m_db.UpdateDevLogic(changed, false), committed);
    // The update was made without a commit, so the committed row still shows the old variable id
    // 11.
    EXPECT_EQ(Committed("select DEVVAR_ID from DEVICELOGIC where ID = " + std::to_string(committed)),
        (std::vector<std::int32_t>{11}));
    // The explicit commit on the connection makes the pending update visible.
    ASSERT_TRUE(m_db.GetConnection().Commit());
    CDBRowList<CDBDevLogicDescr> logics;
    ASSERT_TRUE(m_db.GetDevLogics(7, logics));
    const auto stored = std::find_if(logics.begin(), logics.end(),
        [&](const CDBDevLogicDescr& row) { return row.m_id == committed; });
    ASSERT_NE(stored, logics.end());
    EXPECT_EQ(stored->m_deviceId, 7);
    EXPECT_EQ(stored->m_devVarId, 12);
    EXPECT_EQ(stored->m_devVarIndex, 4);
    EXPECT_EQ(stored->m_measUnitId, 3);
    EXPECT_EQ(stored->m_archival, 1);
    EXPECT_EQ(stored->m_showText, L"O'Brien");

    // An id no row has: the statement succeeds and answers that id.
    EXPECT_EQ(m_db.UpdateDevLogic(CDBDevLogicDescr(9999, 7, 1, 0, L"", 0, 1), true), 9999);

    // Removes every logical parameter of device 7, and both rows belong to it.
    ASSERT_TRUE(m_db.DeleteDevLogics(7));
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC"), 0);
}

TEST_F(CdbLoggersTemplatesTest, SaveDevLogicsAddsAndUpdatesThenCommitsTogether)
{
    const std::int32_t existing = m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 10, 0, L"Old", 1, 1), true);
    ASSERT_GT(existing, 0);

    CDBRowList<CDBDevLogicDescr> logics;
    logics.AddTail(CDBDevLogicDescr(0, 7, 11, 0, L"New", 1, 1));
    logics.AddTail(CDBDevLogicDescr(existing, 7, 10, 0, L"Renamed", 0, 2));
    ASSERT_TRUE(m_db.SaveDevLogics(logics));
    // Unlike AddDevLogic, SaveDevLogics does not write an assigned id back into the list, so the
    // new element still holds 0.
    EXPECT_EQ(logics.begin()->m_id, 0);

    // One row added and one updated, so two rows in total and no duplicate of the renamed one.
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC"), 2);
    CDBRowList<CDBDevLogicDescr> stored;
    ASSERT_TRUE(m_db.GetDevLogics(7, stored));
    EXPECT_EQ(ShowTexts(stored), (std::vector<std::wstring>{L"New", L"Renamed"}));

    // An empty list commits what is pending.
    ASSERT_GT(m_db.AddDevLogic(CDBDevLogicDescr(0, 8, 10, 0, L"Pending", 1, 1), false), 0);
    EXPECT_TRUE(m_db.SaveDevLogics(CDBRowList<CDBDevLogicDescr>()));
    // The device 8 row was added without a commit; the empty save commits it.
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC where DEVICE_ID = 8"), 1);
}

TEST_F(CdbLoggersTemplatesTest, FailedSaveDevLogicsRollsBackItsOwnStatementsOnly)
{
    const std::int32_t existing = m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 10, 0, L"Old", 1, 1), true);
    ASSERT_GT(existing, 0);
    // Work an earlier call left uncommitted.
    const std::int32_t pending = m_db.AddDevLogic(CDBDevLogicDescr(0, 8, 10, 0, L"Pending", 1, 1), false);
    ASSERT_GT(pending, 0);

    // SHOWTEXT holds 1024 characters: the third element is refused by the engine.
    CDBRowList<CDBDevLogicDescr> logics;
    logics.AddTail(CDBDevLogicDescr(0, 7, 11, 0, L"New", 1, 1));
    logics.AddTail(CDBDevLogicDescr(existing, 7, 10, 0, L"Renamed", 0, 2));
    logics.AddTail(CDBDevLogicDescr(0, 7, 12, 0, std::wstring(1025, L'x'), 1, 1));
    logics.AddTail(CDBDevLogicDescr(0, 7, 13, 0, L"Never", 1, 1));
    // Cleared first, so the lines checked below come only from this save.
    ClearLines();
    // The third element is refused, so the save stops and answers false; "Never" is not reached.
    EXPECT_FALSE(m_db.SaveDevLogics(logics));
    EXPECT_FALSE(Lines().empty());

    // The next commit settles only what was pending before the call.
    ASSERT_TRUE(m_db.GetConnection().Commit());
    CDBRowList<CDBDevLogicDescr> stored;
    ASSERT_TRUE(m_db.GetDevLogics(7, stored));
    // "New" and the rename were both undone: only the row committed before the call remains for
    // device 7.
    EXPECT_EQ(ShowTexts(stored), (std::vector<std::wstring>{L"Old"}));
    // The row left pending by the earlier call is not undone by the failed save and is settled by
    // the commit.
    EXPECT_EQ(Committed("select ID from DEVICELOGIC where DEVICE_ID = 8"), (std::vector<std::int32_t>{pending}));

    // The same list without the refused element saves.
    logics.RemoveAll();
    logics.AddTail(CDBDevLogicDescr(existing, 7, 10, 0, L"Renamed", 0, 2));
    ASSERT_TRUE(m_db.SaveDevLogics(logics));
    // Without the long element the same rename now reaches the committed row: ARCHIVAL went from 1
    // to 0.
    EXPECT_EQ(Committed("select ARCHIVAL from DEVICELOGIC where ID = " + std::to_string(existing)),
        (std::vector<std::int32_t>{0}));
}

// GetArchPeriodAt answers the row of the device whose time is the latest not after the asked time.
// GetLastArchPeriod answers the newest row, and GetFirstArchPeriod the oldest.
TEST_F(CdbLoggersTemplatesTest, PeriodInForceIsTheNewestRowNotLaterThanTheTime)
{
    const CTime ten = Utc(2021, 6, 1, 10, 0);
    const CTime noon = Utc(2021, 6, 1, 12, 0);
    // Added out of time order, so the reads must order by time rather than by insertion.
    ASSERT_TRUE(m_db.AddArchPeriod(Period(7, noon, 240)));
    ASSERT_TRUE(m_db.AddArchPeriod(Period(7, ten, 120)));
    // Device 8 has rows between and after device 7's times; they must never be picked for device
    // 7.
    ASSERT_TRUE(m_db.AddArchPeriod(Period(8, Utc(2021, 6, 1, 9, 0), 60)));
    ASSERT_TRUE(m_db.AddArchPeriod(Period(8, Utc(2021, 6, 1, 11, 0), 30)));
    // The time identifies a device's period.
    EXPECT_FALSE(m_db.AddArchPeriod(Period(7, ten, 480)));

    CDBArchPeriodDescr last;
    ASSERT_TRUE(m_db.GetLastArchPeriod(7, last));
    EXPECT_EQ(last.m_deviceId, 7);
    EXPECT_EQ(last.m_dateTime, noon);
    EXPECT_EQ(last.m_period, 240);
    CDBArchPeriodDescr first;
    ASSERT_TRUE(m_db.GetFirstArchPeriod(7, first));
    EXPECT_EQ(first.m_dateTime, ten);
    EXPECT_EQ(first.m_period, 120);

    const struct
    {
        CTime at;
        CTime dateTime;
        std::int32_t period;
    } cases[] = {
        {ten - 1, 0, 0},
        {ten, ten, 120},
        {ten + 1, ten, 120},
        {noon - 1, ten, 120},
        {noon, noon, 240},
        {Utc(2030, 1, 1, 0, 0), noon, 240},
    };
    for (const auto& c : cases) {
        // The offset from ten tells which case failed.
        SCOPED_TRACE(c.at - ten);
        // A new descriptor for each case, so an untouched one shows zeros.
        CDBArchPeriodDescr period;
        ASSERT_TRUE(m_db.GetArchPeriodAt(7, c.at, period));
        EXPECT_EQ(period.m_dateTime, c.dateTime);
        EXPECT_EQ(period.m_period, c.period);
        EXPECT_EQ(period.m_deviceId, c.period == 0 ? 0 : 7);
    }

    // No row so early, or none at all: the caller's object keeps what it held.
    CDBArchPeriodDescr kept = Period(5, 77, 99);
    // An hour before 10:00 is before device 7's first row, and device 9 has no rows at all; each
    // call still answers true.
    ASSERT_TRUE(m_db.GetArchPeriodAt(7, ten - 3600, kept));
    ASSERT_TRUE(m_db.GetLastArchPeriod(9, kept));
    ASSERT_TRUE(m_db.GetFirstArchPeriod(9, kept));
    EXPECT_EQ(kept.m_deviceId, 5);
    EXPECT_EQ(kept.m_dateTime, 77);
    EXPECT_EQ(kept.m_period, 99);
}

TEST_F(CdbLoggersTemplatesTest, PeriodTimeOutsideTheDatabaseRangeIsRefusedBeforeAnyStatement)
{
    ASSERT_TRUE(m_db.AddArchPeriod(Period(7, Utc(2021, 6, 1, 10, 0), 120)));
    // Year 10000 lies beyond the timestamps the database can hold, as does the large negative
    // value.
    const CTime tooLate = Utc(10000, 1, 1, 0, 0);
    for (const CTime time : {tooLate, CTime{-3'000'000'000'000LL}}) {
        SCOPED_TRACE(time);
        ClearLines();
        // The query text before the calls; it is unchanged afterwards, so no statement was
        // prepared for the refused time.
        const std::wstring query = m_db.GetQueryText();
        EXPECT_FALSE(m_db.AddArchPeriod(Period(7, time, 60)));
        CDBArchPeriodDescr kept = Period(5, 77, 99);
        EXPECT_FALSE(m_db.GetArchPeriodAt(7, time, kept));
        EXPECT_EQ(kept.m_period, 99);
        EXPECT_EQ(m_db.GetQueryText(), query);
        const std::vector<std::wstring> lines = Lines();
        // One error line for each of the two calls.
        ASSERT_EQ(lines.size(), 2u);
        for (const std::wstring& line : lines) {
            EXPECT_NE(line.find(L"ERROR"), std::wstring::npos);
            EXPECT_NE(line.find(L"outside the range of database timestamps"), std::wstring::npos);
        }
    }
    // Only the row added at the start of the test was stored.
    EXPECT_EQ(CommittedCount("select count(*) from ARCHPERIOD"), 1);
}

TEST_F(CdbLoggersTemplatesTest, ConnectionDownAnswersFailureAndLeavesOutputsUntouched)
{
    const std::int32_t logic = m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 10, 0, L"Stored", 1, 1), true);
    ASSERT_GT(logic, 0);
    const std::int32_t devTemplate = m_db.AddDevTemplate(CDBDevTemplateDescr(0, 1, 10, 0, L"Stored", 1, 1));
    ASSERT_GT(devTemplate, 0);
    ASSERT_TRUE(m_db.AddArchPeriod(Period(7, 1000, 120)));
    // With the connection closed, every call below must fail without touching the database or its
    // outputs.
    ASSERT_TRUE(m_db.GetConnection().Close());
    ClearLines();

    CDBRowList<CDBDevTemplateDescr> templates;
    CDBRowList<CDBDevLogicDescr> logics;
    logics.AddTail(CDBDevLogicDescr(0, 7, 11, 0, L"New", 1, 1));
    CDBArchPeriodDescr period = Period(5, 77, 99);
    EXPECT_FALSE(m_db.GetDevTemplates(1, templates));
    // The list already holds one element, and the failed read adds nothing to it.
    EXPECT_FALSE(m_db.GetDevLogics(7, logics));
    EXPECT_FALSE(m_db.GetLastArchPeriod(7, period));
    EXPECT_FALSE(m_db.GetFirstArchPeriod(7, period));
    EXPECT_FALSE(m_db.GetArchPeriodAt(7, 2000, period));
    EXPECT_TRUE(templates.IsEmpty());
    EXPECT_EQ(logics.GetCount(), 1u);
    EXPECT_EQ(period.m_period, 99);

    EXPECT_EQ(m_db.AddDevTemplate(CDBDevTemplateDescr(0, 1, 11, 0, L"T", 1, 1)), 0);
    EXPECT_EQ(m_db.UpdateDevTemplate(CDBDevTemplateDescr(devTemplate, 1, 11, 0, L"T", 1, 1)), 0);
    EXPECT_FALSE(m_db.DeleteDevTemplates(1));
    EXPECT_EQ(m_db.AddDevLogic(CDBDevLogicDescr(0, 7, 11, 0, L"L", 1, 1), true), 0);
    EXPECT_EQ(m_db.UpdateDevLogic(CDBDevLogicDescr(logic, 7, 11, 0, L"L", 1, 1), true), 0);
    EXPECT_FALSE(m_db.SaveDevLogics(logics));
    EXPECT_FALSE(m_db.SaveDevLogics(CDBRowList<CDBDevLogicDescr>()));
    EXPECT_FALSE(m_db.DeleteDevLogics(7));
    EXPECT_FALSE(m_db.AddArchPeriod(Period(7, 2000, 60)));
    // These failures add no log lines, unlike the refused-time case above.
    EXPECT_TRUE(Lines().empty());

    // Nothing was written meanwhile.
    ASSERT_TRUE(m_db.GetConnection().IsConnected(true));
    EXPECT_EQ(Committed("select ID from DEVICELOGIC"), (std::vector<std::int32_t>{logic}));
    EXPECT_EQ(Committed("select ID from DEVTEMPLATE"), (std::vector<std::int32_t>{devTemplate}));
    EXPECT_EQ(Committed("select PERIOD from ARCHPERIOD"), (std::vector<std::int32_t>{120}));
}

}
