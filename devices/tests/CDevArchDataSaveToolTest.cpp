/*
 * Checks the archive save worker, which takes values pushed into RecordList on its own thread and
 * stores them in ARCHDATA of the fixture's database. Each test pushes records, starts the worker,
 * waits for the list to drain or the worker to end, then stops it and reads the counts, the result
 * text, the log lines and the committed rows. A value is stored under the logical parameter whose
 * variable name and element index equal the value's name and channel; the address plays no part,
 * and values without such a parameter are counted as unmatched. Records pushed whole, with every
 * value of one time, are stored or left out together, also when a stop, a refused commit or
 * another transaction's uncommitted row meets the worker.
 */
#include "devices/CDevArchDataSaveTool.h"

#include "comm/CoDevArchRecord.h"
#include "database/CDBArchRecordList.h"
#include "database/tests/CdbLoggersFixture.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CKX5Info.h"
#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The base time; every stored time is an offset from it, and Stored reads a day on each side.
const CTime kT0 = Utc(2013, 5, 14, 10, 0, 0);

// A logical parameter with the given id, bound to element `index` of the variable `varName`; the
// worker compares a record's name and channel with these two.
CDeviceLogic Logic(std::int32_t id, const std::wstring& varName, std::int32_t index)
{
    CDeviceLogic logic(CDBDevLogicDescr(id, 1, 100 + id, index, L"P" + std::to_wstring(id), 1, 1));
    CDBDevVarDescr variable;
    variable.m_varName = varName;
    logic.SetVariable(variable);
    return logic;
}

// The address is kept but plays no part in finding the parameter: 0x10 and 0x20 both land in
// parameter 11 below.
CoDevArchRecord Record(std::uint32_t address, std::uint8_t channel, const std::string& name, CTime time,
                       double value)
{
    CoDevArchRecord record;
    record.m_address = address;
    record.m_channel = channel;
    record.m_name = name;
    record.m_timestamp = CTimeToTimestamp(time);
    record.m_value = value;
    return record;
}

// A logger with its logical parameters loaded.
std::unique_ptr<CDevice> Device(const std::vector<CDeviceLogic>& logics)
{
    // Marked as loaded, so the worker takes the list as given, even an empty one.
    auto device = std::make_unique<CDevice>(CDBDeviceDescr());
    device->m_logic.assign(logics.begin(), logics.end());
    device->m_logicLoaded = true;
    return device;
}

// PARAM_ID, DATETIME, STATE, DATA
using Row = std::tuple<std::int32_t, CTime, std::int16_t, double>;

class CDevArchDataSaveToolTest : public CdbLoggersFixture
{
protected:
    // The logger's parameters: "T" channel 0 and 1, "Hum" channel 3, "t" channel 2 (differs from "T" in case).
    std::unique_ptr<CDevice> m_device =
        Device({Logic(11, L"T", 0), Logic(12, L"T", 1), Logic(13, L"Hum", 3), Logic(14, L"t", 2)});

    // Pushes the records, runs the worker until it has taken them all, then stops it.
    void Save(CDevArchDataSaveTool& tool, const std::vector<CoDevArchRecord>& records)
    {
        // The shared logger is set before the start, so every line of the worker reaches Lines().
        tool.SetSharedLogger(&m_shared);
        // All records are pushed before the start: the worker finds them waiting.
        for (const CoDevArchRecord& record : records)
            tool.RecordList.PushRecord(record);
        ASSERT_TRUE(tool.Start());
        // An empty list means every record has been taken, not yet committed: StopAndWait lets the
        // worker commit and settle its counts.
        while (tool.RecordList.GetCount() != 0 && tool.IsRunning())
            std::this_thread::yield();
        tool.StopAndWait();
    }

    std::vector<Row> Stored(std::int32_t paramId)
    {
        CDBArchRecordList records;
        EXPECT_TRUE(m_db.GetArchRecords(paramId, kT0 - 86400, kT0 + 86400, records));
        std::vector<Row> rows;
        for (const CDBArchRecord& record : records)
            rows.emplace_back(record.m_paramId, record.m_dateTime, record.m_state, record.m_data);
        return rows;
    }

    // Counts log lines, not occurrences: a point logged once counts once, however many of its
    // values it had.
    std::size_t LinesContaining(const std::wstring& text)
    {
        const std::vector<std::wstring> lines = Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
            return line.find(text) != std::wstring::npos;
        }));
    }
};

TEST_F(CDevArchDataSaveToolTest, MapsPointsToParametersAndStoresEveryValue)
{
    // The KX5 model name on another protocol version is no KX5 logger: nothing is scaled.
    CDetectedDevice detected;
    detected.SetInternalName(kKX5ModelName);
    detected.m_protocolVersion = 1;
    // Linked so the worker can see the logger's model; here it sees a general logger.
    m_device->LinkDetectedDevice(&detected);
    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    Save(tool, {
                   Record(0x10, 0, "T", kT0, 21.5),
                   Record(0x20, 0, "T", kT0 + 60, 22.25),     // another address, same name and channel
                   Record(0x10, 1, "T", kT0, -999.0),         // missing value
                   Record(0x10, 1, "T", kT0 + 60, std::numeric_limits<double>::quiet_NaN()),
                   Record(0x10, 1, "T", kT0 + 120, -std::numeric_limits<double>::infinity()),
                   Record(0x30, 3, "Hum", kT0, 0.1 + 0.2),    // every bit kept
                   Record(0x40, 0, "t", kT0, 1.0),            // "t" is bound to channel 2 only
                   Record(0x40, 0, "t", kT0 + 60, 2.0),
                   Record(0x50, 2, "T", kT0, 3.0),            // "T" has no channel 2
               });

    // Unmatched values do not fail the run: the result stays 0 and only the text counts them.
    EXPECT_EQ(tool.GetResultCode(), 0);
    EXPECT_EQ(tool.GetResultText(), L"Data was successfully stored in the database. 3 values matched no logical "
                                    L"parameter of the data logger and were not stored");
    // Matched: the two values of "T" channel 0 and the three of "T" channel 1 (parameters 11 and
    // 12), and "Hum" channel 3 (parameter 13): 6 values. Unmatched: "t" channel 0 twice and "T"
    // channel 2: 3 values.
    EXPECT_EQ(tool.GetStoredCount(), 6u);
    EXPECT_EQ(tool.GetUnmatchedCount(), 3u);
    EXPECT_EQ(Stored(11), (std::vector<Row>{{11, kT0, 0, 21.5}, {11, kT0 + 60, 0, 22.25}}));
    // NaN and minus infinity are stored like the logger's -999 mark: -999.0 with state 12.
    EXPECT_EQ(Stored(12), (std::vector<Row>{{12, kT0, 12, -999.0}, {12, kT0 + 60, 12, -999.0},
                                            {12, kT0 + 120, 12, -999.0}}));
    EXPECT_EQ(Stored(13), (std::vector<Row>{{13, kT0, 0, 0.1 + 0.2}}));
    // Parameter 14 is element 2 of "t"; the "t" values came on channel 0.
    EXPECT_TRUE(Stored(14).empty());

    // Address 0x40 sent two unmatched values, but the point is logged once.
    EXPECT_EQ(LinesContaining(L"Appropriate logical parameter has not been found for the logging point with the "
                              L"address 0x40 (t)."), 1u);
    EXPECT_EQ(LinesContaining(L"address 0x50 (T)."), 1u);
    EXPECT_EQ(LinesContaining(L"Save data flow starts"), 1u);
    EXPECT_EQ(LinesContaining(L"Database connection is established"), 1u);
    EXPECT_EQ(LinesContaining(L"Save data flow ends"), 1u);
}

TEST_F(CDevArchDataSaveToolTest, ScalesKx5ChannelsByTheirMultiplier)
{
    CDetectedDevice detected;
    detected.SetInternalName(kKX5ModelName);
    detected.m_protocolVersion = 0;
    // The multiplier code is bits 2-0 of the byte: 0x1C gives 4 (x 1e3), 0x18 gives 0 (x 1e-9),
    // and 0x1F gives 7, which has no table entry and leaves its values unscaled. Channel 3 has no
    // byte at all.
    detected.GetKX5Info()->UnitByte = {0x1C, 0x18, 0x1F};    // kilo, nano, code 7
    const std::unique_ptr<CDevice> device =
        Device({Logic(21, L"aValue", 0), Logic(22, L"aValue", 1), Logic(23, L"aValue", 2), Logic(24, L"aValue", 3),
                Logic(25, L"Battery", 0), Logic(26, L"Ch", 1)});
    device->LinkDetectedDevice(&detected);
    CDevArchDataSaveTool tool(device.get(), "", m_temp.Path());
    // The tool keeps what it was built with.
    detected.GetKX5Info()->UnitByte = {0x1B, 0x1B, 0x1B};
    const double precise = 1.2345678901234567;
    Save(tool, {Record(1, 0, "aValue", kT0, precise), Record(1, 1, "aValue", kT0, -999.0),
                Record(1, 1, "aValue", kT0 + 1, 2.5), Record(1, 2, "aValue", kT0, 4.5),
                Record(1, 3, "aValue", kT0, 7.25), Record(2, 0, "Battery", kT0, 3.61), Record(3, 1, "Ch", kT0, 8.5)});

    EXPECT_EQ(tool.GetResultCode(), 0);
    EXPECT_EQ(Stored(21), (std::vector<Row>{{21, kT0, 0, precise * 1e3}}));
    // The missing mark is found before scaling: the value is scaled to -999e-9 yet keeps state 12.
    EXPECT_EQ(Stored(22), (std::vector<Row>{{22, kT0, 12, -999.0 * 1e-9}, {22, kT0 + 1, 0, 2.5e-9}}));
    EXPECT_EQ(Stored(23), (std::vector<Row>{{23, kT0, 0, 4.5}}));
    // No unit byte for channel 3, so the value is stored as received.
    EXPECT_EQ(Stored(24), (std::vector<Row>{{24, kT0, 0, 7.25}}));
    // Regression: the battery (element 0 of its own variable) took the first channel's kilo and was stored as 3610.
    EXPECT_EQ(Stored(25), (std::vector<Row>{{25, kT0, 0, 3.61}}));
    // "Ch" is element 1 of another variable and keeps 8.5, not 8.5e-9: only the elements of
    // "aValue" take the multipliers.
    EXPECT_EQ(Stored(26), (std::vector<Row>{{26, kT0, 0, 8.5}}));
}

TEST_F(CDevArchDataSaveToolTest, ValuesAlreadyStoredAreCountedAsPresent)
{
    CDBArchRecord earlier;
    earlier.m_paramId = 11;
    earlier.m_dateTime = kT0;
    earlier.m_state = 0;
    earlier.m_data = 5.0;
    ASSERT_TRUE(m_db.AddArchRecord(earlier));
    // Committed before the worker starts, so the worker's insert meets a stored row.
    ASSERT_TRUE(m_db.GetConnection().Commit());

    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    Save(tool, {Record(1, 0, "T", kT0, 6.0), Record(1, 0, "T", kT0 + 1, 7.0), Record(2, 0, "T", kT0 + 1, 8.0)});

    EXPECT_EQ(tool.GetResultCode(), 0);
    // Both values at a time already taken count as present: the one at kT0 meets the committed
    // row, and the value from address 2 at kT0 + 1 meets the one from address 1, since both map to
    // parameter 11.
    EXPECT_EQ(tool.GetAlreadyPresentCount(), 2u);
    EXPECT_EQ(tool.GetNotStoredRecordCount(), 0u);
    // The first stored value wins: 5.0 and 7.0 stay, nothing is overwritten.
    EXPECT_EQ(Stored(11), (std::vector<Row>{{11, kT0, 0, 5.0}, {11, kT0 + 1, 0, 7.0}}));
}

TEST_F(CDevArchDataSaveToolTest, RefusedValuesFailTheRunAndAreCounted)
{
    RunElsewhere("CREATE EXCEPTION E_REFUSED 'refused'");
    RunElsewhere("GRANT USAGE ON EXCEPTION E_REFUSED TO PUBLIC");
    // Refuses every insert of the value 7, whichever time it carries.
    RunElsewhere("CREATE TRIGGER T_REFUSE FOR ARCHDATA BEFORE INSERT AS BEGIN IF (NEW.DATA = 7) THEN "
                 "EXCEPTION E_REFUSED; END");

    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    Save(tool, {Record(1, 0, "T", kT0, 6.0), Record(1, 0, "T", kT0 + 1, 7.0), Record(1, 0, "T", kT0 + 2, 7.0),
                Record(1, 0, "T", kT0 + 3, 8.0)});

    EXPECT_EQ(tool.GetResultCode(), 1);
    // The two refused values make two not stored records; the values around them are still stored
    // and committed.
    EXPECT_EQ(tool.GetNotStoredRecordCount(), 2u);
    EXPECT_EQ(tool.GetResultText(),
              L"Error during operation or no connection with the database. 2 records were not stored in the database");
    EXPECT_EQ(Stored(11), (std::vector<Row>{{11, kT0, 0, 6.0}, {11, kT0 + 3, 0, 8.0}}));
}

TEST_F(CDevArchDataSaveToolTest, RefusedCommitFailsTheRunAndCountsTheValuesItHeld)
{
    RunElsewhere("CREATE EXCEPTION E_NO_COMMIT 'no commit'");
    RunElsewhere("GRANT USAGE ON EXCEPTION E_NO_COMMIT TO PUBLIC");
    // Refuses the commit of any transaction that holds a row with DATA = 7, so every batch holding
    // the kT0 + 1 value fails as a whole.
    RunElsewhere("CREATE TRIGGER T_NO_COMMIT ON TRANSACTION COMMIT AS BEGIN IF (EXISTS(SELECT 1 FROM ARCHDATA "
                 "WHERE DATA = 7)) THEN EXCEPTION E_NO_COMMIT; END");

    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    Save(tool, {Record(1, 0, "T", kT0, 6.0), Record(1, 0, "T", kT0 + 1, 7.0), Record(1, 1, "T", kT0, 8.0)});

    EXPECT_FALSE(tool.IsRunning());
    EXPECT_EQ(tool.GetResultCode(), 1);
    // Nothing is stored: the value 8.0 shares the failing transaction with the 7.
    EXPECT_EQ(tool.GetStoredCount(), 0u);
    // Two times: two records.
    EXPECT_EQ(tool.GetNotStoredRecordCount(), 2u);
    EXPECT_EQ(tool.GetResultText(),
              L"Error during operation or no connection with the database. 2 records were not stored in the database");
    // Each of the three attempts held all three values again.
    EXPECT_EQ(LinesContaining(L"no commit"), 3u);
    EXPECT_EQ(LinesContaining(L"Error while saving archive. Failed to commit transaction."), 1u);
    // None of the attempts left rows behind.
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);
}

TEST_F(CDevArchDataSaveToolTest, FailedConnectionStopsTheWorkerWithNothingStored)
{
    // The database file does not exist, so the worker cannot connect and ends on its own.
    CDevArchDataSaveTool tool(m_device.get(), "", (m_temp.Folder() / "missing.fdb").string());
    tool.SetSharedLogger(&m_shared);
    tool.RecordList.PushRecord(Record(1, 0, "T", kT0, 6.0));
    ASSERT_TRUE(tool.Start());
    // No StopAndWait: the loop waits for the thread to end by itself.
    while (tool.IsAlive())
        std::this_thread::yield();

    EXPECT_FALSE(tool.IsRunning());
    EXPECT_EQ(tool.GetResultCode(), 1);
    EXPECT_EQ(tool.GetResultText(), L"Error during operation or no connection with the database. 1 records were not "
                                    L"stored in the database");
    EXPECT_EQ(LinesContaining(L"Unable to connect to the database"), 1u);
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);

    // The download goes on appending until it notices that the worker has stopped: those records are lost too.
    for (int i = 1; i <= 4; ++i)
        tool.RecordList.PushRecord(Record(1, 0, "T", kT0 + i, 6.0));
    // Records pushed after the worker ended count as not stored as well: 1 + 4 = 5.
    EXPECT_EQ(tool.GetNotStoredRecordCount(), 5u);
    EXPECT_EQ(tool.GetResultText(), L"Error during operation or no connection with the database. 5 records were not "
                                    L"stored in the database");
}

TEST_F(CDevArchDataSaveToolTest, ValuesOfALoggerWithoutLogicalParametersFailTheRun)
{
    for (const bool withDevice : {true, false}) {
        SCOPED_TRACE(withDevice);
        const std::unique_ptr<CDevice> bare = Device({});
        // A null device ends the same way as a device without parameters.
        CDevArchDataSaveTool tool(withDevice ? bare.get() : nullptr, "", m_temp.Path());
        Save(tool, {Record(1, 0, "T", kT0, 6.0), Record(2, 1, "T", kT0, 7.0)});
        EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultNoLogicalParameter);
        EXPECT_EQ(tool.GetResultText(), L"None of the 2 values received matched a logical parameter of the data "
                                        L"logger: its logical parameters were not loaded or not synchronised with "
                                        L"the database");
    }
    // Counted after both runs: neither committed a row.
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);
}

TEST_F(CDevArchDataSaveToolTest, StoppingWithRecordsLeftCommitsWhatWasStored)
{
    constexpr std::uint32_t kRecords = 20000;
    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    tool.SetSharedLogger(&m_shared);
    for (std::uint32_t i = 0; i < kRecords; ++i)
        tool.RecordList.PushRecord(Record(1, 0, "T", kT0 + i, static_cast<double>(i)));
    ASSERT_TRUE(tool.Start());
    // The list never runs dry: what is committed before the stop is committed in batches.
    while (tool.RecordList.GetCount() > kRecords - 50 && tool.IsRunning())
        std::this_thread::yield();
    tool.StopAndWait();

    const std::uint32_t left = tool.RecordList.GetCount();
    // If the worker took everything before the stop, the stop was not tested.
    ASSERT_GT(left, 0u) << "the worker took every record before it was stopped";
    EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultStopped);
    // Every record still in the list when the worker stops counts as not stored.
    EXPECT_EQ(tool.GetNotStoredRecordCount(), left);
    EXPECT_EQ(tool.GetResultText(), L"Saving stopped before every record was stored. " + std::to_wstring(left) +
                                        L" records were not stored in the database");
    EXPECT_EQ(tool.GetStoredCount(), kRecords - left);
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), static_cast<std::int32_t>(kRecords - left));
    // The records taken are the oldest ones, each stored with its value.
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA where PARAM_ID = 11 and DATA = DATEDIFF(SECOND FROM "
                             "TIMESTAMP '2013-05-14 10:00:00' TO DATETIME)"),
              static_cast<std::int32_t>(kRecords - left));
}

// Reproduces an Abort that left a minute with fewer values than channels: whenever a stop meets the worker, also
// one that follows giving the waits up, it finishes the record in hand and commits, so every stored time has all
// its values, the counts are whole records and every record is either stored or counted as not stored. The stop is
// asked once the worker has taken the first records, before the rest come: it may take one of those still, never
// all.
TEST_F(CDevArchDataSaveToolTest, AStopStoresWholeRecordsOnly)
{
    constexpr std::uint32_t kRecords = 3000;
    const struct {
        const char* name;
        bool giveUpWaiting;
        std::uint32_t takenBeforeStop;
    } cases[] = {
        {"stopped early", false, 7},
        {"stopped later", false, 1301},
        {"waits given up, stopped early", true, 11},
        {"waits given up, stopped later", true, 1503},
    };
    // Pushes records first..end - 1, each one minute apart, with one value for each of the four
    // matched parameters.
    const auto push = [](CDevArchDataSaveTool& tool, std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t i = first; i < end; ++i) {
            const CTime time = kT0 + CTime{i} * 60;
            // Pushed as one whole record, so the worker takes the four values of a time together.
            tool.RecordList.PushWholeRecord({Record(1, 0, "T", time, i), Record(2, 1, "T", time, i + 0.25),
                                             Record(3, 3, "Hum", time, i + 0.5), Record(4, 2, "t", time, i + 0.75)});
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table survives between cases: each case starts with it empty.
        RunElsewhere("delete from ARCHDATA");
        CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
        tool.SetSharedLogger(&m_shared);
        push(tool, 0, c.takenBeforeStop);
        ASSERT_TRUE(tool.Start());
        // The deadline keeps a stuck worker from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (tool.RecordList.GetWholeRecordCount() != 0 && tool.IsRunning()
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(tool.RecordList.GetWholeRecordCount(), 0u) << "the worker did not take the first records";
        if (c.giveUpWaiting)
            tool.GiveUpWaiting();
        tool.RequestStop();
        // These records come only after the stop was asked.
        push(tool, c.takenBeforeStop, kRecords);
        tool.StopAndWait();

        // At most one of the records pushed after the stop may have been taken.
        EXPECT_GE(tool.RecordList.GetWholeRecordCount(), kRecords - c.takenBeforeStop - 1);
        // No time may have other than four rows: a stored record is always whole.
        EXPECT_EQ(CommittedCount("select count(*) from (select DATETIME from ARCHDATA group by DATETIME having "
                                 "count(*) <> 4)"),
                  0);
        const std::int32_t times = CommittedCount("select count(distinct DATETIME) from ARCHDATA");
        EXPECT_GE(static_cast<std::uint32_t>(times), c.takenBeforeStop);
        EXPECT_EQ(static_cast<std::uint32_t>(times), tool.GetStoredRecordCount());
        // Every record is counted exactly once, as stored or as not stored.
        EXPECT_EQ(tool.GetStoredRecordCount() + tool.GetNotStoredRecordCount(), kRecords);
        // The stored records are the oldest ones in order: with 8 stored the last is kT0 + 7
        // minutes.
        EXPECT_EQ(tool.GetLastStoredTime(), kT0 + CTime{times - 1} * 60);
        EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultStopped);
    }
}

// Reproduces an Abort that threw away the records already read while the database answered: giving the waits up
// does not stop a worker whose database is there; it stores every record in the list, and the run succeeds.
TEST_F(CDevArchDataSaveToolTest, GivingTheWaitsUpWithTheDatabaseThereStoresEveryRecord)
{
    constexpr std::uint32_t kRecords = 500;
    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    tool.SetSharedLogger(&m_shared);
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        const CTime time = kT0 + CTime{i} * 60;
        // Two values per record, so the table must end with twice kRecords rows.
        tool.RecordList.PushWholeRecord({Record(1, 0, "T", time, i), Record(3, 3, "Hum", time, i + 0.5)});
    }
    ASSERT_TRUE(tool.Start());
    // Given up at once, while the database is there and the worker has nothing to wait for.
    tool.GiveUpWaiting();
    ASSERT_TRUE(WaitUntil([&tool] { return tool.RecordList.GetCount() == 0 || !tool.IsRunning(); },
                          std::chrono::minutes(2)))
        << "the worker neither took the records nor ended";
    // Giving the waits up did not end the worker.
    EXPECT_TRUE(tool.IsRunning());
    tool.StopAndWait();

    EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultSuccess) << tool.GetResultText();
    EXPECT_EQ(tool.GetStoredRecordCount(), kRecords);
    EXPECT_EQ(tool.GetNotStoredRecordCount(), 0u);
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), static_cast<std::int32_t>(2 * kRecords));
}

// Reproduces a record stored with a value missing: a value whose key another transaction held uncommitted (in the
// field, the work of the worker's own lost attachment that a continued server had not ended yet) was refused as a
// duplicate, dropped alone, and the rest of its record committed. The worker waits for the other transaction instead:
// the record is stored whole once it has rolled back or committed, or not at all when the wait is given up or
// outlasts the outage limit. The test acts once the worker has said that it waits.
TEST_F(CDevArchDataSaveToolTest, AValueAnotherTransactionHoldsWaitsForItsEndAndItsRecordStaysWhole)
{
    enum class Act { RollBack, Commit, GiveUpWaiting, OutlastTheLimit };
    const struct {
        const char* name;
        Act act;
    } cases[] = {
        {"the other transaction rolls back", Act::RollBack},
        {"the other transaction commits", Act::Commit},
        {"the owner gives up waiting", Act::GiveUpWaiting},
        {"the hold outlasts the outage limit", Act::OutlastTheLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunElsewhere("delete from ARCHDATA");
        ClearLines();
        // The third value of the second record.
        FBC::Transaction holder = FBC::TransactionFactory(m_temp.Database(), 0, 1, 1, 0);
        holder->Start();
        // Left uncommitted: the worker's insert of the same key, parameter 13 at kT0 + 1 minute,
        // has to wait for this transaction to end.
        FBC::StatementFactory(m_temp.Database(), holder)
            ->Execute("insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values "
                      "(13, '2013-05-14 10:01:00', 0, 99)");

        CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
        tool.SetSharedLogger(&m_shared);
        if (c.act == Act::OutlastTheLimit)
            tool.SetOutageLimit(std::chrono::milliseconds(300));
        for (std::uint32_t i = 0; i < 3; ++i) {
            const CTime time = kT0 + CTime{i} * 60;
            tool.RecordList.PushWholeRecord({Record(1, 0, "T", time, i), Record(2, 1, "T", time, i + 0.25),
                                             Record(3, 3, "Hum", time, i + 0.5), Record(4, 2, "t", time, i + 0.75)});
        }
        // The line the worker writes when it starts waiting for the holder.
        const std::wstring waits = L"Another transaction holds the archive value of parameter 13";
        ASSERT_TRUE(tool.Start());
        // Waits until the worker reports the wait; a drained list means it never waited, which the
        // next check reports.
        ASSERT_TRUE(WaitUntil([&] { return LinesContaining(waits) != 0 || tool.RecordList.GetCount() == 0; },
                              std::chrono::minutes(2)));
        EXPECT_EQ(LinesContaining(waits), 1u) << "the worker took every record without waiting for the holder";
        switch (c.act) {
        case Act::RollBack:
            holder->Rollback();
            break;
        case Act::Commit:
            holder->Commit();
            break;
        case Act::GiveUpWaiting:
            tool.GiveUpWaiting();
            break;
        case Act::OutlastTheLimit:
            // Nothing is done: the hold simply goes on past the 300 ms.
            break;
        }
        ASSERT_TRUE(WaitUntil([&] { return tool.RecordList.GetCount() == 0 || !tool.IsRunning(); },
                              std::chrono::minutes(2)));
        tool.StopAndWait();
        // Ends the hold in the cases that left it open, before the committed rows are counted.
        holder->Rollback();

        EXPECT_EQ(CommittedCount("select count(*) from (select DATETIME from ARCHDATA group by DATETIME having "
                                 "count(*) <> 4)"),
                  0);
        const std::int32_t times = CommittedCount("select count(distinct DATETIME) from ARCHDATA");
        EXPECT_EQ(static_cast<std::uint32_t>(times), tool.GetStoredRecordCount());
        EXPECT_EQ(tool.GetStoredRecordCount() + tool.GetNotStoredRecordCount(), 3u);
        switch (c.act) {
        case Act::RollBack:
        case Act::Commit:
            EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultSuccess) << tool.GetResultText();
            EXPECT_EQ(times, 3);
            // After a commit the holder's value occupies the key, so the worker's value counts as
            // present; after a rollback the worker stores its own.
            EXPECT_EQ(tool.GetAlreadyPresentCount(), c.act == Act::Commit ? 1u : 0u);
            // Row 1 is the second record: 99 from the holder after a commit, 1 + 0.5 from the
            // worker after a rollback.
            EXPECT_EQ(Stored(13).at(1), (Row{13, kT0 + 60, 0, c.act == Act::Commit ? 99 : 1.5}));
            break;
        case Act::GiveUpWaiting:
            EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultStopped) << tool.GetResultText();
            break;
        case Act::OutlastTheLimit:
            EXPECT_EQ(tool.GetResultCode(), CDevArchDataSaveTool::kResultDatabaseError) << tool.GetResultText();
            EXPECT_EQ(LinesContaining(L"Another transaction kept holding the archive value of parameter 13"), 1u);
            break;
        }
        if (c.act == Act::GiveUpWaiting || c.act == Act::OutlastTheLimit) {
            // The record with the held value, at least, was not stored.
            EXPECT_GT(tool.GetNotStoredRecordCount(), 0u);
        }
    }
}

TEST_F(CDevArchDataSaveToolTest, EmptyRunEndsWithSuccess)
{
    CDevArchDataSaveTool tool(m_device.get(), "", m_temp.Path());
    Save(tool, {});
    // With nothing to store the run still succeeds and logs its end.
    EXPECT_EQ(tool.GetResultCode(), 0);
    EXPECT_EQ(tool.GetStoredCount(), 0u);
    EXPECT_EQ(LinesContaining(L"Save data flow ends"), 1u);
}

}  // namespace
