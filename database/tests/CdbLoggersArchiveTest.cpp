// Tests of the hosts, archive values and event logs access of the data-access object on the embedded engine.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds an archive value from its four fields, with the state word 0 unless given, so that each
// test lists only what it checks.
CDBArchRecord Value(std::int32_t paramId, CTime time, double data, std::int16_t state = 0)
{
    CDBArchRecord record;
    record.m_paramId = paramId;
    record.m_dateTime = time;
    record.m_state = state;
    record.m_data = data;
    return record;
}

// Every event made here has user 2 and host 3, as the read-back at the end of
// EventsWithoutTextKeepTextNull shows, so only the time, the action and the text vary.
CDBEventRecord Event(CTime time, std::int32_t actionId, const std::wstring& text)
{
    CDBEventRecord event(time, 2, 3, actionId);
    event.SetText(text);
    return event;
}

// Every device event made here belongs to device 7, with bit index 4 and bit active 1; the insert
// text checked in EventsWithoutTextKeepTextNull shows the fields in that order.
CDBDeviceEventRecord DeviceEvent(CTime time, std::int32_t number, const std::wstring& text)
{
    return CDBDeviceEventRecord(7, time, number, 4, 1, text);
}

// Base time of every test; the other times are offsets from it, and statements show it as
// '07.01.2012 09:05:03.0000'.
const CTime kT0 = Utc(2012, 1, 7, 9, 5, 3);

class CdbLoggersArchiveTest : public CdbLoggersFixture
{
protected:
    // Adds the values uncommitted, as the archive save tool does, then commits them.
    void Store(const std::vector<CDBArchRecord>& records)
    {
        // An ASSERT inside a void helper only leaves the helper, which is why callers wrap Store
        // in ASSERT_NO_FATAL_FAILURE; the streamed value names the record that failed.
        for (const CDBArchRecord& record : records)
            ASSERT_TRUE(m_db.AddArchRecord(record)) << record.m_data;
        // One commit for the whole batch, since AddArchRecord leaves its insert pending, as
        // ArchiveValuesWaitForTheCallersCommitAndADuplicateFailsQuietly shows.
        ASSERT_TRUE(m_db.GetConnection().Commit());
    }

    // Answers the times of a parameter's values in the range, in the order GetArchRecords returns
    // them; EXPECT rather than ASSERT keeps a failed read from ending the test, leaving an empty
    // list to compare.
    std::vector<CTime> Times(std::int32_t paramId, CTime from, CTime to)
    {
        CDBArchRecordList records;
        EXPECT_TRUE(m_db.GetArchRecords(paramId, from, to, records));
        return Column(records, &CDBArchRecord::m_dateTime);
    }

    std::vector<std::wstring> EventTexts(CTime from, CTime to)
    {
        CDBRowList<CDBEventRecord> events;
        EXPECT_TRUE(m_db.GetEvents(from, to, events));
        // Sorting the texts makes the comparison independent of the order in which events of one
        // range come back.
        std::vector<std::wstring> texts = Column(events, &CDBEventRecord::m_text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Makes the engine refuse, after the row went in, every insert into `table` whose `column` is 13.
    void RefuseThirteen(const std::string& table, const std::string& column)
    {
        // "create or alter" lets a test call this for two tables without the second call failing
        // on an exception that already exists.
        RunElsewhere("create or alter exception E_THIRTEEN 'thirteen refused'");
        // The grant lets the trigger raise the exception whatever user the object's connection
        // runs as.
        RunElsewhere("grant usage on exception E_THIRTEEN to public");
        // An after-insert trigger fails the statement only once the row is in, so a test sees
        // whether the refused row is undone; the table name in the trigger name keeps two tables'
        // triggers apart.
        RunElsewhere("create trigger " + table + "_AI13 for " + table + " active after insert as begin if (new." +
                     column + " = 13) then exception E_THIRTEEN; end");
    }
};

TEST_F(CdbLoggersArchiveTest, HostsAreAddedListedByNameAndUpdated)
{
    const std::int32_t beta = m_db.AddHost(CDBHostDescr(0, L"beta", L"10.0.0.2"));
    // Quotes and Cyrillic in the name check that the text is quoted in the statement and stored as
    // typed.
    const std::int32_t alpha = m_db.AddHost(CDBHostDescr(0, L"O'Brien's м'ясо", L"10.0.0.1"));
    ASSERT_GT(beta, 0);
    ASSERT_GT(alpha, 0);

    CDBRowList<CDBHostDescr> hosts;
    // A preset row shows that GetHosts appends to the list rather than clearing it.
    hosts.AddTail(CDBHostDescr(99, L"kept", L""));
    ASSERT_TRUE(m_db.GetHosts(hosts));
    // After the preset row the hosts follow by name, and 'O' sorts before 'b', so the name added
    // second comes first.
    EXPECT_EQ(Column(hosts, &CDBHostDescr::m_text),
        (std::vector<std::wstring>{L"kept", L"O'Brien's м'ясо", L"beta"}));
    EXPECT_EQ(Column(hosts, &CDBHostDescr::m_id), (std::vector<std::int32_t>{99, alpha, beta}));
    // The second element is the first host read, alpha, whose address must come back as well.
    EXPECT_EQ(std::next(hosts.begin())->m_ip, L"10.0.0.1");

    // UpdateHost answers the id it changed; the quoted address checks quoting on the update path.
    EXPECT_EQ(m_db.UpdateHost(CDBHostDescr(beta, L"gamma", L"'::1'")), beta);
    CDBRowList<CDBHostDescr> updated;
    ASSERT_TRUE(m_db.GetHosts(updated));
    // A fresh list holds only the two stored hosts; "gamma" now sorts after "O'Brien's", so it is
    // second.
    ASSERT_EQ(updated.GetCount(), 2u);
    EXPECT_EQ(std::next(updated.begin())->m_text, L"gamma");
    EXPECT_EQ(std::next(updated.begin())->m_ip, L"'::1'");
}

TEST_F(CdbLoggersArchiveTest, ArchiveRangeExcludesItsStartAndIncludesItsEnd)
{
    // Three values a minute apart after kT0, stored out of order below to show the read sorts them
    // by time.
    const CTime t1 = kT0 + 60;
    const CTime t2 = kT0 + 120;
    const CTime t3 = kT0 + 180;
    // The value of parameter 6 at t1 must not show up in the reads of parameter 5.
    ASSERT_NO_FATAL_FAILURE(Store({Value(5, t2, 2), Value(5, kT0, 0), Value(5, t3, 3), Value(5, t1, 1),
        Value(6, t1, 9)}));

    // Each case is a half-open range (from, to]: {kT0, t2} drops the value at kT0 and keeps t2,
    // {t1, t1} is empty, {t3, t3 + 3600} is empty because t3 itself is excluded, and a reversed
    // range finds nothing.
    const struct
    {
        CTime from;
        CTime to;
        std::vector<CTime> times;
    } cases[] = {
        {kT0, t2, {t1, t2}},
        {kT0 - 1, t3, {kT0, t1, t2, t3}},
        {t1, t1, {}},
        {t3, t3 + 3600, {}},
        {t3, kT0, {}},
    };
    for (const auto& c : cases) {
        // The trace shows the range as offsets from kT0, for example "-1 to 180".
        SCOPED_TRACE(testing::Message() << c.from - kT0 << " to " << c.to - kT0);
        EXPECT_EQ(Times(5, c.from, c.to), c.times);
    }
    // Consecutive ranges return every value once.
    std::vector<CTime> joined = Times(5, kT0 - 1, t1);
    // (kT0 - 1, t1] and (t1, t3] meet at t1, which the first range takes and the second excludes.
    const std::vector<CTime> rest = Times(5, t1, t3);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, (std::vector<CTime>{kT0, t1, t2, t3}));

    // The list is appended to, never cleared.
    CDBArchRecordList records;
    // A preset row and two identical reads give 1, 9, 9: each read appends the one value of
    // parameter 6.
    records.AddTail(Value(1, 1, 1));
    ASSERT_TRUE(m_db.GetArchRecords(6, kT0, t3, records));
    ASSERT_TRUE(m_db.GetArchRecords(6, kT0, t3, records));
    EXPECT_EQ(Column(records, &CDBArchRecord::m_data), (std::vector<double>{1, 9, 9}));
}

TEST_F(CdbLoggersArchiveTest, ArchiveValuesAndStatesComeBackWithEveryBit)
{
    // Values chosen to need every bit of a double: small and large magnitudes, fractions without
    // an exact binary form, the largest finite value and the smallest denormal.
    const double values[] = {1.23e-6, 2.5e-9, 0.1234567, 21.5, 1.0 / 3.0, 123456789.123456789, -906.3939651580247,
        1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), -0.0};
    const std::int16_t states[] = {0, 12, -1, std::numeric_limits<std::int16_t>::min(),
        std::numeric_limits<std::int16_t>::max()};
    std::vector<CDBArchRecord> stored;
    // Value i goes at kT0 + i, and the states cycle through the five entries: value 7, for
    // example, gets states[7 % 5], which is -1.
    for (const double value : values)
        stored.push_back(Value(5, kT0 + static_cast<CTime>(stored.size()), value,
            states[stored.size() % std::size(states)]));
    ASSERT_NO_FATAL_FAILURE(Store(stored));

    CDBArchRecordList records;
    // The range (kT0 - 1, kT0 + 100] covers all eleven times.
    ASSERT_TRUE(m_db.GetArchRecords(5, kT0 - 1, kT0 + 100, records));
    ASSERT_EQ(records.GetCount(), stored.size());
    // The read comes back in time order, which is the order the values were built in, so the two
    // lists are walked side by side.
    auto read = records.begin();
    for (const CDBArchRecord& expected : stored) {
        SCOPED_TRACE(testing::Message() << expected.m_data);
        EXPECT_EQ(read->m_paramId, 5);
        EXPECT_EQ(read->m_dateTime, expected.m_dateTime);
        EXPECT_EQ(read->m_state, expected.m_state);
        // EXPECT_EQ on doubles compares with ==, so an exact round trip is required, not a close
        // one.
        EXPECT_EQ(read->m_data, expected.m_data);
        ++read;
    }
}

TEST_F(CdbLoggersArchiveTest, ArchiveValuesWaitForTheCallersCommitAndADuplicateFailsQuietly)
{
    ASSERT_TRUE(m_db.AddArchRecord(Value(5, kT0, 1.5)));
    // The insert waits for the caller's commit, so the committed view does not see it yet.
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);

    // A value stored before fails without an error line and leaves the values before it pending.
    ClearLines();
    // Same parameter and same time as the pending value: the key refuses it, and no log line is
    // written for a duplicate.
    EXPECT_FALSE(m_db.AddArchRecord(Value(5, kT0, 2.5)));
    EXPECT_TRUE(Lines().empty());
    // The pending 1.5 survives the failed duplicate, so after the commit the values read 15 and 35
    // once multiplied by 10, and 2.5 never appears.
    ASSERT_TRUE(m_db.AddArchRecord(Value(5, kT0 + 1, 3.5)));
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(Committed("select cast(DATA * 10 as integer) from ARCHDATA order by DATETIME"),
        (std::vector<std::int32_t>{15, 35}));
}

TEST_F(CdbLoggersArchiveTest, RefusedArchiveValueLeavesNothingOfItselfAndTheNextValueGoesIn)
{
    RefuseThirteen("ARCHDATA", "PARAM_ID");
    ASSERT_TRUE(m_db.AddArchRecord(Value(5, kT0, 1)));
    ClearLines();
    // Parameter 13 fires the trigger; the first log line carries the engine's exception text.
    EXPECT_FALSE(m_db.AddArchRecord(Value(13, kT0, 2)));
    const std::vector<std::wstring> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(L"thirteen refused"), std::wstring::npos);
    // The value after the refusal still goes in, and the commit shows only the two values of
    // parameter 5: the refused row was undone without taking the earlier pending value with it.
    ASSERT_TRUE(m_db.AddArchRecord(Value(5, kT0 + 1, 3)));
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(Committed("select PARAM_ID from ARCHDATA order by DATETIME"), (std::vector<std::int32_t>{5, 5}));
}

TEST_F(CdbLoggersArchiveTest, BadArchiveValuesAndTimesAreRefusedWithAnErrorLine)
{
    // A year beyond what a database timestamp can hold.
    const CTime tooLate = Utc(10000, 1, 1, 0, 0, 0);
    // The message shows the value's parameter and time as written in statements.
    const std::wstring notFinite = L"The archive value of parameter 5 at 07.01.2012 09:05:03.0000 is not a finite number";
    const std::wstring outOfRange = L"outside the range of database timestamps";
    const struct
    {
        const char* name;
        std::function<bool(CdbLoggers&)> call;
        std::wstring message;
    } cases[] = {
        {"NaN", [](CdbLoggers& db) { return db.AddArchRecord(Value(5, kT0, std::numeric_limits<double>::quiet_NaN())); }, notFinite},
        {"infinity",
            [](CdbLoggers& db) { return db.AddArchRecord(Value(5, kT0, std::numeric_limits<double>::infinity())); },
            notFinite},
        {"minus infinity",
            [](CdbLoggers& db) { return db.AddArchRecord(Value(5, kT0, -std::numeric_limits<double>::infinity())); },
            notFinite},
        {"value time", [&](CdbLoggers& db) { return db.AddArchRecord(Value(5, tooLate, 1)); }, outOfRange},
        {"value range", [&](CdbLoggers& db) {
             CDBArchRecordList records;
             return db.GetArchRecords(5, kT0, tooLate, records);
         }, outOfRange},
        {"event time", [&](CdbLoggers& db) { return db.AddEvent(Event(tooLate, 1, L"text")); }, outOfRange},
        {"event range", [&](CdbLoggers& db) {
             CDBRowList<CDBEventRecord> events;
             // A time far before the earliest database timestamp, used as the start of a range.
             return db.GetEvents(-3'000'000'000'000LL, kT0, events);
         }, outOfRange},
        {"device event time", [&](CdbLoggers& db) { return db.AddDeviceEvent(DeviceEvent(tooLate, 1, L"")); },
            outOfRange},
        {"device event range", [&](CdbLoggers& db) {
             CDBRowList<CDBDeviceEventRecord> events;
             return db.GetDeviceEvents(7, kT0, tooLate, events);
         }, outOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLines();
        // An unchanged query text shows the call was refused before any statement was built or
        // run.
        const std::wstring query = m_db.GetQueryText();
        EXPECT_FALSE(c.call(m_db));
        EXPECT_EQ(m_db.GetQueryText(), query);
        const std::vector<std::wstring> lines = Lines();
        // Each refusal writes exactly one line, at error level, naming the reason.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(L"ERROR"), std::wstring::npos);
        EXPECT_NE(lines[0].find(c.message), std::wstring::npos);
    }
    // Committing after every refusal still finds all three tables empty, so none of the calls left
    // a row pending.
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);
    EXPECT_EQ(CommittedCount("select count(*) from EVENTLOG"), 0);
    EXPECT_EQ(CommittedCount("select count(*) from DEVICEHISTORY"), 0);
}

TEST_F(CdbLoggersArchiveTest, EventTextsAreStoredWhole)
{
    std::wstring cyrillic;
    // Characters run through the 64 consecutive letters starting at 'А', repeating every 64.
    for (int i = 0; i < 300; ++i)
        cyrillic += static_cast<wchar_t>(L'А' + i % 64);
    // More bytes than one blob segment holds.
    std::wstring longText;
    // Appends counting numbers and spaces until the text reaches 70000 characters.
    for (int i = 0; longText.size() < 70000; ++i)
        longText += std::to_wstring(i) + L' ';
    const struct
    {
        const char* name;
        std::wstring text;
        std::wstring stored;
    } cases[] = {
        {"quotes", L"O'Brien: м'ясо ''", L"O'Brien: м'ясо ''"},
        {"300 characters", cyrillic, cyrillic},
        {"longer than a segment", longText, longText},
        {"NUL dropped", std::wstring(L"a\0b'", 4), L"ab'"},
        {"edge bytes", L"Ёё \x0098 \x00A0 я", L"Ёё \x0098 \x00A0 я"},
    };
    CTime time = kT0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own time, so the range (time - 1, time] holds only that case's
        // events.
        ++time;
        ASSERT_TRUE(m_db.AddEvent(Event(time, 1, c.text)));
        ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(time, 1, c.text)));
        ASSERT_TRUE(m_db.GetConnection().Commit());

        // The same text goes through both the user event log and the device history, and each must
        // come back whole.
        EXPECT_EQ(EventTexts(time - 1, time), std::vector<std::wstring>{c.stored});
        CDBRowList<CDBDeviceEventRecord> events;
        ASSERT_TRUE(m_db.GetDeviceEvents(7, time - 1, time, events));
        ASSERT_EQ(events.GetCount(), 1u);
        EXPECT_TRUE(events.begin()->m_text == c.stored);
    }
}

// Texts up to 1024 bytes come in the row, longer ones as blobs: both sides of the limit come back whole.
TEST_F(CdbLoggersArchiveTest, EventTextsOnBothSidesOfTheInlineLimitComeBackWhole)
{
    CTime time = kT0;
    // Lengths just below, at and just above 1024, plus a one-character text.
    for (const std::size_t length : {std::size_t{1}, std::size_t{1023}, std::size_t{1024}, std::size_t{1025}}) {
        SCOPED_TRACE(length);
        std::wstring text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<wchar_t>(i % 2 == 0 ? L'Ж' : L'a' + i % 26);
        ++time;
        ASSERT_TRUE(m_db.AddEvent(Event(time, 1, text)));
        ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(time, 1, text)));
        ASSERT_TRUE(m_db.GetConnection().Commit());
        EXPECT_EQ(EventTexts(time - 1, time), std::vector<std::wstring>{text});
        CDBRowList<CDBDeviceEventRecord> events;
        ASSERT_TRUE(m_db.GetDeviceEvents(7, time - 1, time, events));
        ASSERT_EQ(events.GetCount(), 1u);
        EXPECT_TRUE(events.begin()->m_text == text);
    }
}

TEST_F(CdbLoggersArchiveTest, EventsHandedOneByOneStopWhenTheTakerSays)
{
    // Five events one step apart, with texts "event 0" to "event 4".
    for (CTime t = kT0; t < kT0 + 5; ++t)
        ASSERT_TRUE(m_db.AddEvent(Event(t, 1, L"event " + std::to_wstring(t - kT0))));
    std::vector<std::wstring> taken;
    // The taker answers whether it wants another event; after the third push taken.size() is 3 and
    // 3 < 3 is false, so the read stops there and still answers true.
    EXPECT_TRUE(m_db.GetEvents(kT0 - 1, kT0 + 10, [&taken](CDBEventRecord&& event) {
        taken.push_back(event.m_text);
        return taken.size() < 3;
    }));
    EXPECT_EQ(taken, (std::vector<std::wstring>{L"event 0", L"event 1", L"event 2"}));
    // The next query starts afresh.
    EXPECT_EQ(EventTexts(kT0 - 1, kT0 + 10).size(), 5u);
}

TEST_F(CdbLoggersArchiveTest, CharactersOutsideTheCodePageAreStoredAsQuestionMarksWithAnErrorLine)
{
    ClearLines();
    // The first and last characters are outside the code page and the middle one is in it, so the
    // text is stored as "? Ж?" and the call still succeeds.
    ASSERT_TRUE(m_db.AddEvent(Event(kT0, 1, L"\u65E5 \u0416\u20BF")));
    EXPECT_EQ(EventTexts(kT0 - 1, kT0), std::vector<std::wstring>{L"? \u0416?"});
    const std::vector<std::wstring> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(L"ERROR"), std::wstring::npos);
    // The error line quotes the whole text as given, before the replacement.
    EXPECT_NE(lines[0].find(L"Ошибка преобразования в мультибайт строки: '\u65E5 \u0416\u20BF'"), std::wstring::npos);
}

TEST_F(CdbLoggersArchiveTest, EventsWithoutTextKeepTextNull)
{
    // An empty text, and a text that is a single NUL, both store TEXT as NULL.
    ASSERT_TRUE(m_db.AddEvent(Event(kT0, 1, L"")));
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, 1, std::wstring(L"\0", 1))));
    // The NUL was dropped, leaving nothing, so the device insert leaves out the TEXT column
    // altogether.
    EXPECT_EQ(m_db.GetQueryText(),
        L"insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values "
        L"(7, '07.01.2012 09:05:03.0000', 1, 4, 1)");
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(CommittedCount("select count(*) from EVENTLOG where TEXT is null"), 1);
    EXPECT_EQ(CommittedCount("select count(*) from DEVICEHISTORY where TEXT is null"), 1);

    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(m_db.GetEvents(kT0 - 1, kT0, events));
    ASSERT_EQ(events.GetCount(), 1u);
    EXPECT_EQ(events.begin()->m_dateTime, kT0);
    EXPECT_EQ(events.begin()->m_userId, 2);
    EXPECT_EQ(events.begin()->m_hostId, 3);
    EXPECT_EQ(events.begin()->m_actionId, 1);
    // A NULL text reads back as an empty string, with the other fields as stored.
    EXPECT_TRUE(events.begin()->m_text.empty());
}

TEST_F(CdbLoggersArchiveTest, EventsOfTheSameSecondKeepTheirOwnTexts)
{
    ASSERT_TRUE(m_db.AddEvent(Event(kT0, 1, L"first")));
    ASSERT_TRUE(m_db.AddEvent(Event(kT0, 1, L"second")));
    // Two events of one time and action are both kept, each with its own text.
    EXPECT_EQ(EventTexts(kT0 - 1, kT0), (std::vector<std::wstring>{L"first", L"second"}));

    const struct
    {
        std::int32_t number;
        const wchar_t* text;
    } sameSecond[] = {{5, L"five"}, {2, L"two"}, {3, L""}};
    for (const auto& event : sameSecond)
        ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, event.number, event.text)));
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0 - 1, 9, L"earlier")));
    ASSERT_TRUE(m_db.GetConnection().Commit());
    CDBRowList<CDBDeviceEventRecord> events;
    ASSERT_TRUE(m_db.GetDeviceEvents(7, kT0 - 2, kT0, events));
    // Rows come back by time and then by number: the earlier event 9 first, then 2, 3 and 5 of the
    // same time, each with its own text.
    EXPECT_EQ(Column(events, &CDBDeviceEventRecord::m_number), (std::vector<std::int32_t>{9, 2, 3, 5}));
    EXPECT_EQ(Column(events, &CDBDeviceEventRecord::m_text),
              (std::vector<std::wstring>{L"earlier", L"two", L"", L"five"}));
    EXPECT_EQ(events.begin()->m_bitIndex, 4);
    EXPECT_EQ(events.begin()->m_bitActive, 1);
    CDBRowList<CDBDeviceEventRecord> otherDevice;
    // Another device's range is empty: the read filters by device.
    ASSERT_TRUE(m_db.GetDeviceEvents(8, kT0 - 2, kT0, otherDevice));
    EXPECT_TRUE(otherDevice.IsEmpty());
}

// A logger's event log downloaded again brings the events stored before: each stays stored once, and the
// repeats fail quietly, as repeated archive values do, leaving the download's other events pending.
TEST_F(CdbLoggersArchiveTest, RepeatedDeviceEventIsRefusedQuietlyAsADuplicate)
{
    // A first download, committed.
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, 5, L"five")));
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, 6, L"")));
    ASSERT_TRUE(m_db.GetConnection().Commit());

    ClearLines();
    // A new event among the repeats, left pending.
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0 + 1, 7, L"new")));
    // A repeat is refused even with a different text, so what makes it a duplicate does not
    // include the text; no log line is written.
    EXPECT_FALSE(m_db.AddDeviceEvent(DeviceEvent(kT0, 5, L"five again")));
    EXPECT_FALSE(m_db.AddDeviceEvent(DeviceEvent(kT0, 6, L"")));
    EXPECT_TRUE(Lines().empty());
    ASSERT_TRUE(m_db.GetConnection().Commit());

    // Each number is stored once and the new event 7 survives the repeats' failures.
    EXPECT_EQ(Committed("select NUMBER from DEVICEHISTORY order by NUMBER"), (std::vector<std::int32_t>{5, 6, 7}));
    CDBRowList<CDBDeviceEventRecord> events;
    ASSERT_TRUE(m_db.GetDeviceEvents(7, kT0 - 1, kT0, events));
    // The first stored text, "five", is what remains.
    EXPECT_EQ(Column(events, &CDBDeviceEventRecord::m_text), (std::vector<std::wstring>{L"five", L""}));
}

TEST_F(CdbLoggersArchiveTest, FailedEventLeavesNothingOfItselfAndKeepsOtherPendingWork)
{
    // Both tables get a refusing trigger, so both insert paths are checked.
    RefuseThirteen("EVENTLOG", "ACTION_ID");
    RefuseThirteen("DEVICEHISTORY", "NUMBER");

    // A downloaded event log, stored event by event and committed once by its caller.
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, 1, L"one")));
    // Number 13 is refused both with a text and without one, since an event without text is
    // inserted without the TEXT column.
    EXPECT_FALSE(m_db.AddDeviceEvent(DeviceEvent(kT0, 13, L"refused")));
    EXPECT_FALSE(m_db.AddDeviceEvent(DeviceEvent(kT0, 13, L"")));
    // The pending device event 1 is still uncommitted after the refusals.
    EXPECT_EQ(CommittedCount("select count(*) from DEVICEHISTORY"), 0);

    // A user event that fails in between keeps the pending events; one that succeeds commits them with itself.
    EXPECT_FALSE(m_db.AddEvent(Event(kT0, 13, L"refused")));
    EXPECT_FALSE(m_db.AddEvent(Event(kT0, 13, L"")));
    ASSERT_TRUE(m_db.AddDeviceEvent(DeviceEvent(kT0, 2, L"two")));
    // A successful AddEvent commits with it everything pending: device events 1 and 2 and the user
    // event itself.
    ASSERT_TRUE(m_db.AddEvent(Event(kT0, 1, L"kept")));

    EXPECT_EQ(Committed("select NUMBER from DEVICEHISTORY order by NUMBER"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Committed("select ACTION_ID from EVENTLOG"), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(EventTexts(kT0 - 1, kT0), std::vector<std::wstring>{L"kept"});
}

TEST_F(CdbLoggersArchiveTest, ConnectionDownAnswersFailureAndLeavesOutputsUntouched)
{
    const std::int32_t host = m_db.AddHost(CDBHostDescr(0, L"alpha", L"10.0.0.1"));
    ASSERT_GT(host, 0);
    ASSERT_TRUE(m_db.AddArchRecord(Value(5, kT0, 1)));
    ASSERT_TRUE(m_db.GetConnection().Commit());
    // With the connection closed, every call below must answer failure without writing anything.
    ASSERT_TRUE(m_db.GetConnection().Close());
    ClearLines();

    CDBRowList<CDBHostDescr> hosts;
    hosts.AddTail(CDBHostDescr(9, L"kept", L""));
    CDBArchRecordList records;
    // Preset rows in every output list, so that a failed read can be seen to leave them alone.
    records.AddTail(Value(1, 1, 1));
    CDBRowList<CDBEventRecord> events;
    events.AddTail(Event(1, 1, L"kept"));
    CDBRowList<CDBDeviceEventRecord> deviceEvents;
    deviceEvents.AddTail(DeviceEvent(1, 1, L"kept"));
    EXPECT_FALSE(m_db.GetHosts(hosts));
    // Calls answering ids answer 0 when the connection is down.
    EXPECT_EQ(m_db.AddHost(CDBHostDescr(0, L"beta", L"")), 0);
    EXPECT_EQ(m_db.UpdateHost(CDBHostDescr(host, L"beta", L"")), 0);
    EXPECT_FALSE(m_db.AddArchRecord(Value(5, kT0 + 1, 2)));
    EXPECT_FALSE(m_db.GetArchRecords(5, kT0 - 1, kT0 + 1, records));
    EXPECT_FALSE(m_db.AddEvent(Event(kT0, 1, L"text")));
    // Even a text outside the code page logs nothing: the call fails before the conversion's error
    // line.
    EXPECT_FALSE(m_db.AddEvent(Event(kT0, 1, L"\u65E5")));
    EXPECT_FALSE(m_db.AddEvent(Event(kT0, 1, L"")));
    EXPECT_FALSE(m_db.GetEvents(kT0 - 1, kT0, events));
    EXPECT_FALSE(m_db.AddDeviceEvent(DeviceEvent(kT0, 1, L"text")));
    EXPECT_FALSE(m_db.GetDeviceEvents(7, kT0 - 1, kT0, deviceEvents));
    EXPECT_EQ(hosts.GetCount(), 1u);
    EXPECT_EQ(records.GetCount(), 1u);
    EXPECT_EQ(events.GetCount(), 1u);
    EXPECT_EQ(deviceEvents.GetCount(), 1u);
    // A closed connection writes no log line at all.
    EXPECT_TRUE(Lines().empty());

    // Back up, the archive insert is prepared again on the new attachment.
    ASSERT_TRUE(m_db.GetConnection().IsConnected(true));
    ASSERT_NO_FATAL_FAILURE(Store({Value(5, kT0 + 1, 2)}));
    EXPECT_EQ(Times(5, kT0 - 1, kT0 + 1), (std::vector<CTime>{kT0, kT0 + 1}));
    // Only the host added before the close is stored, and none of the events went in.
    EXPECT_EQ(CommittedCount("select count(*) from HOST where TEXT = 'alpha'"), 1);
    EXPECT_EQ(CommittedCount("select count(*) from EVENTLOG"), 0);
}

}
