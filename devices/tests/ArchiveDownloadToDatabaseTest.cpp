// An archive download over a pseudo-terminal into ARCHDATA, with the read task and the save worker running at
// once as the download dialog runs them.
#include "comm/CDevArchReaderBase.h"
#include "database/CDBArchRecordList.h"
#include "database/tests/CdbLoggersFixture.h"
#include "devices/CDevArchDataSaveTool.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace exchange_test;

namespace {

// The emulated logger answers at this bus address, and the detected device is given the same one,
// so task 6 reaches it.
constexpr std::uint8_t kAddress = 7;
constexpr std::uint8_t kTaskReadArchive = 6;
// The period is in half-seconds: RecordTime steps by kPeriod / 2 = 60 seconds per record.
constexpr std::uint16_t kPeriod = 120;    // one minute
constexpr std::uint32_t kBase = 9740u * 1440u;    // 1 September 2026 00:00 in one-minute records since 2000
// 10000 records of 4 channels: 40000 values, each checked one by one in the first test.
constexpr std::uint32_t kRecords = 10000;
constexpr std::size_t kChannels = 4;
// Unix time of the start of 2000 UTC, from which the record numbers count.
constexpr CTime k2000 = 946684800;
// Channels 0..3 become logical parameters 31..34, which are the PARAM_IDs read back from ARCHDATA.
constexpr std::int32_t kFirstParameter = 31;

// The progress callback of the download dialog: the download stops once the save worker has stopped.
class DialogReader : public CDevArchReaderBase
{
public:
    explicit DialogReader(const CDevArchDataSaveTool& saver) : m_saver(saver) {}
    // The record counts are ignored: only the worker's state decides whether the download goes on.
    bool OnProgress(std::uint32_t, std::uint32_t) override { return m_saver.IsRunning(); }

private:
    // Held by reference: the saver must outlive the reader, as it does in Download, where the
    // reader is a local.
    const CDevArchDataSaveTool& m_saver;
};

class ArchiveDownloadToDatabaseTest : public CdbLoggersFixture
{
protected:
    ArchiveDownloadToDatabaseTest()
    {
        // Four temperature channels of testing/devmaps/AR-100_1.00.dm2 in 0.1 degC; now and then a missing value.
        std::vector<CEmuArchField> fields;
        for (std::uint8_t channel = 0; channel < kChannels; ++channel)
            fields.push_back({2, 0, 3, 0x1A00u + 2u * channel, 3, channel, 1, 0});
        CEmuArchive archive(fields, kPeriod, 20000, CEmuArchive::Layout::TimeAndDataLast);
        // A record whose number mod 97 equals the field gives a raw -9990, which is -999.0 in 0.1
        // degC and is stored with state 12. A raw of exactly -999 comes only when (record * 7 +
        // field * 1000) % 6000 is 2001; that is the value the download drops.
        archive.SetValueSource([](std::uint32_t record, std::size_t field) {
            return record % 97 == field ? -9990.0 : static_cast<double>((record * 7 + field * 1000) % 6000) - 3000.0;
        });
        // 500 records on each side of the requested interval: a stored record from them would
        // break the ARCHDATA total checked at the end of the first test.
        archive.Write(kBase - 500, kBase + kRecords + 500);
        // Model and version are the ones given to MakeDevice below, so the exchange finds the
        // device it was asked for.
        auto logger = std::make_unique<CEmuArchiveLogger>(kAddress, Identity("AR-100", "1.00", 4), 0,
                                                          std::move(archive), CEmuArchiveLogger::Layout{});
        // The pointer is taken before the move; the archive lives inside the logger, which the
        // emulator owns from here on.
        m_archive = &logger->Archive();
        m_line.emulator.AddDevice(std::move(logger));

        m_detected = MakeDevice(m_line.Path(), kAddress, L"AR-100", L"1.00", 4);
        m_detected->SetSerialNumber(L"SN-7");
        for (std::int32_t channel = 0; channel < static_cast<std::int32_t>(kChannels); ++channel) {
            // Each parameter binds element `channel` of the variable "Temperature"; the save
            // worker matches a received point to a parameter by that name and element.
            CDeviceLogic logic(CDBDevLogicDescr(kFirstParameter + channel, 1, 1, channel,
                                                L"T" + std::to_wstring(channel), 1, 1));
            CDBDevVarDescr variable;
            variable.m_varName = L"Temperature";
            logic.SetVariable(variable);
            m_device.m_logic.push_back(logic);
        }
        // Marks the list as loaded, so the worker uses these four parameters as they are.
        m_device.m_logicLoaded = true;
        m_device.LinkDetectedDevice(m_detected.get());
    }

    // The owner's sequence of the download dialog: the save worker first, then task 6 on the exchange tool, then
    // the worker drains the list and is stopped.
    void Download(CDevArchDataSaveTool& saver, std::uint32_t first, std::uint32_t last, CExchangeTask& task)
    {
        // The worker's lines go into the program log, next to the exchange tool's.
        saver.SetSharedLogger(ui.application.GetProgramLog());
        // The worker runs before anything is read, so records are taken while the download still
        // pushes them.
        ASSERT_TRUE(saver.Start());
        DialogReader reader(saver);
        // One second before the first record's time, so that record falls inside the interval.
        task.m_intervalStart = RecordTime(first) - 1;
        task.m_intervalEnd = RecordTime(last);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // The tool pushes each value it reads into the saver's list and asks the reader, after
        // progress, whether to go on.
        tool.SetArchiveRecordList(&saver.RecordList);
        tool.SetArchiveReader(&reader);
        tool.AddTask(task);
        tool.RunModal();
        // IsAlive ends the wait when the worker thread has ended with records still left; without
        // it a worker that died would keep this loop spinning.
        while (saver.RecordList.GetCount() > 0 && saver.IsAlive())
            std::this_thread::yield();
        // Joins the worker, which commits what it holds and fixes the result read below.
        saver.StopAndWait();
    }

    // Record n lies n minutes after the start of 2000: kBase is k2000 + 14025600 * 60.
    static CTime RecordTime(std::uint32_t record) { return k2000 + CTime{record} * (kPeriod / 2); }

    CDevMapLibraryFolder m_devMaps;
    CFakeUserInterface ui;
    EmulatedLine m_line;
    CEmuArchive* m_archive = nullptr;
    std::unique_ptr<CDetectedDevice> m_detected;
    CDevice m_device{CDBDeviceDescr()};
};

}  // namespace

TEST_F(ArchiveDownloadToDatabaseTest, EveryValueOfTheArchiveLandsInArchdata)
{
    // Times are stored in UTC whatever the local zone.
    const ScopedTimeZone zone("XST-5:30");
    CDevArchDataSaveTool saver(&m_device, "", m_temp.Path());
    CExchangeTask task(m_detected.get(), kTaskReadArchive, false);
    // Records kBase to kBase + 9999 inclusive: all kRecords of them.
    Download(saver, kBase, kBase + kRecords - 1, task);

    // The download and the save are checked apart: the task can succeed while the save fails.
    ASSERT_EQ(task.m_result, CExchangeTask::kResultSuccess) << task.GetErrorText();
    ASSERT_EQ(saver.GetResultCode(), 0) << saver.GetResultText();
    // A raw -999 is the logger's own mark of a missing field: the download gives no value for it.
    std::size_t expectedTotal = 0;
    std::size_t missing = 0;
    for (std::size_t channel = 0; channel < kChannels; ++channel) {
        SCOPED_TRACE(channel);
        const std::int32_t parameter = kFirstParameter + static_cast<std::int32_t>(channel);
        std::vector<CDBArchRecord> expected;
        for (std::uint32_t record = kBase; record < kBase + kRecords; ++record) {
            // The same value source that wrote the archive, so this is the value the logger sent.
            const double raw = m_archive->RawValue(record, channel);
            if (raw == -999.0)
                continue;
            CDBArchRecord row;
            row.m_paramId = parameter;
            row.m_dateTime = RecordTime(record);
            row.m_data = raw / 10.0;
            // A stored -999.0 is the missing mark and takes state 12; every other value takes
            // state 0.
            row.m_state = row.m_data == -999.0 ? 12 : 0;
            missing += row.m_state == 12 ? 1 : 0;
            expected.push_back(row);
        }
        expectedTotal += expected.size();
        CDBArchRecordList rows;
        // The same one-second widening as the task's interval start.
        ASSERT_TRUE(m_db.GetArchRecords(parameter, RecordTime(kBase) - 1, RecordTime(kBase + kRecords), rows));
        ASSERT_EQ(rows.GetCount(), expected.size());
        auto want = expected.begin();
        // Compared in order: the rows must come back in record time order, as `expected` was
        // built.
        for (const CDBArchRecord& row : rows) {
            ASSERT_EQ(row.m_paramId, want->m_paramId);
            ASSERT_EQ(row.m_dateTime, want->m_dateTime);
            ASSERT_EQ(row.m_state, want->m_state) << "at " << row.m_dateTime;
            ASSERT_DOUBLE_EQ(row.m_data, want->m_data) << "at " << row.m_dateTime;
            ++want;
        }
    }
    // More than 99% of the 40000 values must arrive: the dropped raw -999 values are only a
    // handful per channel.
    EXPECT_GT(expectedTotal, kRecords * kChannels * 99 / 100);
    EXPECT_EQ(saver.GetStoredCount(), expectedTotal);
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), static_cast<std::int32_t>(expectedTotal));
    // About one record in 97 per channel carries the -9990 mark, so the interval surely has some.
    EXPECT_GT(missing, 0u);}

TEST_F(ArchiveDownloadToDatabaseTest, LoggerWithoutLogicalParametersFailsTheSaveWithTheReason)
{
    // The logger's logical parameters were never created in this database.
    CDevice bare{CDBDeviceDescr()};
    bare.m_logicLoaded = true;
    bare.LinkDetectedDevice(m_detected.get());
    CDevArchDataSaveTool saver(&bare, "", m_temp.Path());
    CExchangeTask task(m_detected.get(), kTaskReadArchive, false);
    // Records kBase to kBase + 99: 100 records of 4 channels, the 400 values that the result text
    // counts.
    Download(saver, kBase, kBase + 99, task);

    // The download itself succeeds: only the save worker fails, for want of parameters.
    ASSERT_EQ(task.m_result, CExchangeTask::kResultSuccess) << task.GetErrorText();
    EXPECT_EQ(saver.GetResultCode(), CDevArchDataSaveTool::kResultNoLogicalParameter);
    EXPECT_EQ(saver.GetUnmatchedCount(), 400u);
    EXPECT_EQ(saver.GetResultText(),
              L"None of the 400 values received matched a logical parameter of the data logger: its logical parameters "
              L"were not loaded or not synchronised with the database");
    EXPECT_EQ(CommittedCount("select count(*) from ARCHDATA"), 0);
}
