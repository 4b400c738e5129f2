// The complete emulated loggers with the database: synchronisation, clock, battery, archive and event log.
#include "comm/CDevArchReaderBase.h"
#include "database/CDBArchRecordList.h"
#include "database/tests/CdbLoggersFixture.h"
#include "devices/CDevArchDataSaveTool.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CExchangeTask.h"
#include "devices/CKX5Info.h"
#include "devices/MeasurementVocabulary.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/emulator/EmuTime.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

using namespace emulated_test;

namespace {

// The task codes CExchangeTask takes for reading the archive and reading the event log.
constexpr std::uint8_t kTaskReadArchive = 6;
constexpr std::uint8_t kTaskReadEventLog = 7;
// The parameters of channel 0 of each logger; the others follow.
constexpr std::int32_t kGeneralParameters = 41;
// Parameter IDs of the general logger and the KX5 are kept apart (41 and up, 51 and up), so the
// two archives never share ARCHDATA rows.
constexpr std::int32_t kKX5Parameters = 51;

enum class Which { General, KX5 };

const char* Name(Which which)
{
    return which == Which::General ? "general logger" : "KX5";
}

// The download dialog's progress callback: the download goes on while the save worker runs.
class DialogReader : public CDevArchReaderBase
{
public:
    explicit DialogReader(const CDevArchDataSaveTool* saver) : m_saver(saver) {}
    // Progress goes on while the save worker runs. With no saver, as for the event log, it always
    // goes on.
    bool OnProgress(std::uint32_t, std::uint32_t) override { return m_saver == nullptr || m_saver->IsRunning(); }

private:
    const CDevArchDataSaveTool* m_saver;
};

class CompleteLoggersDatabaseTest : public CdbLoggersFixture
{
protected:
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        ui.application.SetDatabase(&m_db);
        CEmulatedLoggers::WriteDevMaps(m_folder.Path("DevMaps"));
        // Search returns the loggers in port order, the general logger on the first line and the
        // KX5 on the second, which is the order Device() relies on.
        found = Search(loggers.Ports());
        ASSERT_EQ(2u, found.size());
        // As the program does before it stores a logger: the settings give the logging period.
        ASSERT_TRUE(service.ReadSettings(Device(Which::General)));
        ASSERT_TRUE(service.ReadKX5Settings(Device(Which::KX5)));
    }

    CDetectedDevice& Device(Which which) { return *found[which == Which::General ? 0 : 1]; }

    // A device of the document whose logic points channel i at parameter first + i.
    std::unique_ptr<CDevice> DocumentDevice(CDetectedDevice& detected, const std::wstring& variable,
                                            std::size_t channels, std::int32_t first)
    {
        // Channel i is linked to parameter first + i, named "T<i>", so the downloaded rows of each
        // channel land under their own parameter ID.
        auto device = std::make_unique<CDevice>(CDBDeviceDescr());
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const auto index = static_cast<std::int32_t>(channel);
            CDeviceLogic logic(CDBDevLogicDescr(first + index, 1, 1, index, L"T" + std::to_wstring(channel),
                                                1, 1));
            CDBDevVarDescr descr;
            descr.m_varName = variable;
            logic.SetVariable(descr);
            device->m_logic.push_back(logic);
        }
        device->m_logicLoaded = true;
        device->LinkDetectedDevice(&detected);
        return device;
    }

    std::string Boxes()
    {
        std::wstring text;
        for (const auto& box : ui.messageBoxes.Boxes())
            text += box.text + L"\n";
        for (const auto& line : ui.application.ProgramLogLines())
            text += line + L"\n";
        for (const auto& line : Lines())
            text += line + L"\n";
        return std::string(text.begin(), text.end());
    }

    static CTime Utc(std::int64_t seconds) { return static_cast<CTime>(seconds); }

    // Downloads the last two days of a logger's archive with the exchange tool and the save worker, as the
    // download dialog does, and checks ARCHDATA against what the logger holds for them.
    void ExpectArchiveInArchdata(CEmulatedLoggers& emulated, CDetectedDevice& detected, Which which, std::int32_t first)
    {
        const std::size_t channels = which == Which::General
                                         ? emulated.WithGeneral([](CEmuCompleteLogger& l) { return l.ChannelCount(); })
                                         : emulated.WithKX5([](CEmuCompleteKX5& l) { return l.ChannelCount(); });
        const std::int64_t period =
            (which == Which::General ? emulated.WithGeneral([](CEmuCompleteLogger& l) { return l.Period(); })
                                     : emulated.WithKX5([](CEmuCompleteKX5& l) { return l.Period(); })) / 2;
        auto device = DocumentDevice(detected, which == Which::General ? L"Temperature" : L"aValue", channels, first);
        // Two days from a record's time to a record's time, the last one made a period ago at least (the loggers
        // go on logging while the download runs).
        const std::int64_t end = (std::time(nullptr) / period - 1) * period;
        // Adding one period makes [start, end] hold exactly 2 * 86400 / period record times: 2880
        // at 60 s.
        const std::int64_t start = end - 2 * 86400 + period;
        CDevArchDataSaveTool saver(device.get(), "", m_temp.Path());
        saver.SetSharedLogger(ui.application.GetProgramLog());
        ASSERT_TRUE(saver.Start());
        DialogReader reader(&saver);
        CExchangeTask task(&detected, kTaskReadArchive, false);
        task.m_intervalStart = Utc(start);
        task.m_intervalEnd = Utc(end);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.SetArchiveRecordList(&saver.RecordList);
        tool.SetArchiveReader(&reader);
        tool.AddTask(task);
        tool.RunModal();
        // The test waits until the save worker has drained the record list or has ended, and only
        // then stops it, so no downloaded row is lost.
        while (saver.RecordList.GetCount() > 0 && saver.IsAlive())
            std::this_thread::yield();
        saver.StopAndWait();
        ASSERT_EQ(CExchangeTask::kResultSuccess, task.m_result);
        ASSERT_EQ(0, saver.GetResultCode());

        // What the logger holds for the period, scaled as the download scales it.
        const double divisor = which == Which::General ? 10.0 : 1.0;
        std::vector<double> factors(channels, 1.0);
        if (which == Which::KX5) {
            static constexpr double kFactors[] = {1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6};
            for (std::size_t channel = 0; channel < channels; ++channel)
                factors[channel] = kFactors[detected.GetKX5Info()->UnitByte[channel] & 0x07];
        }
        std::size_t total = 0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            SCOPED_TRACE(channel);
            std::vector<CDBArchRecord> expected;
            const auto collect = [&](const CEmuArchive& archive) {
                for (std::uint32_t record = archive.Oldest(); record <= archive.Newest(); ++record) {
                    // Record n of the emulated archive falls at kEmuUtc2000 + n * period, the same
                    // times the download is asked for.
                    const std::int64_t time = kEmuUtc2000 + static_cast<std::int64_t>(record) * period;
                    const double raw = archive.RawValue(record, channel);
                    // Records outside the requested window and raw values of -999 are not expected
                    // in ARCHDATA.
                    if (time < start || time > end || raw == -999.0)
                        continue;
                    CDBArchRecord row;
                    row.m_paramId = first + static_cast<std::int32_t>(channel);
                    row.m_dateTime = Utc(time);
                    row.m_data = raw / divisor;
                    // After dividing by the divisor, a value of -999 is expected with state 12
                    // instead of 0. For the general logger, a raw value of -9990 gives -999.0.
                    row.m_state = row.m_data == -999.0 ? 12 : 0;
                    row.m_data *= factors[channel];
                    expected.push_back(row);
                }
            };
            if (which == Which::General)
                emulated.WithGeneral([&](CEmuCompleteLogger& logger) { collect(logger.Archive()); });
            else
                emulated.WithKX5([&](CEmuCompleteKX5& logger) { collect(logger.Archive()); });
            // Two days of records, less the one before the logging start when the start is not on a record's time.
            ASSERT_GE(expected.size() + 1, static_cast<std::size_t>(2 * 86400 / period));
            CDBArchRecordList rows;
            // The query runs from time 0 to a day past end, so any row stored outside [start, end]
            // would change the count.
            ASSERT_TRUE(m_db.GetArchRecords(first + static_cast<std::int32_t>(channel), 0, Utc(end + 86400), rows));
            ASSERT_EQ(expected.size(), rows.GetCount()) << "nothing outside the period asked for";
            auto want = expected.begin();
            for (const CDBArchRecord& row : rows) {
                ASSERT_EQ(want->m_dateTime, row.m_dateTime);
                ASSERT_EQ(want->m_state, row.m_state) << "at " << row.m_dateTime;
                ASSERT_DOUBLE_EQ(want->m_data, row.m_data) << "at " << row.m_dateTime;
                ++want;
            }
            total += expected.size();
        }
        // The saver must have stored exactly the rows of every channel together.
        EXPECT_EQ(total, saver.GetStoredCount());
    }

    CFakeUserInterface ui;
    CEmulatedLoggers loggers{[] {
        // KX5 channels in ppm, thousandths of ppm and thousands of ppm, so that its scaling shows.
        CEmulatedLoggers::Options options;
        // Three sensors of one type, with unit bytes 0x5B, 0x5A and 0x5C, giving factors 1, 0.001
        // and 1000.
        options.kx5.sensorTypes = {103, 103, 103};
        options.kx5.unitBytes = {0x5B, 0x5A, 0x5C};
        return options;
    }()};
    std::vector<std::unique_ptr<CDetectedDevice>> found;
    CDeviceExchangeService service;
};

}  // namespace

TEST_F(CompleteLoggersDatabaseTest, SynchronisationStoresBothLoggers)
{
    for (const Which which : {Which::General, Which::KX5}) {
        SCOPED_TRACE(Name(which));
        CDeviceSynchronizeTool tool;
        ASSERT_TRUE(tool.Synchronize(&Device(which))) << Boxes();
        CDBDeviceDescr stored;
        ASSERT_TRUE(m_db.GetDeviceBySerialNo(Device(which).GetSerialNumber(), stored));
        EXPECT_EQ(Device(which).GetSerialNumber(), stored.m_serialNo);
        // The channels in use are archived: the image's channel blocks and the KX5's sensors name them, with the
        // units they give (the general logger's temperatures in degrees Celsius).
        CDBRowList<CDBDevLogicDescr> logics;
        ASSERT_TRUE(m_db.GetDevLogics(stored.m_id, logics));
        std::vector<std::int32_t> archived;
        for (const CDBDevLogicDescr& logic : logics) {
            if (logic.m_archival == 0)
                continue;
            archived.push_back(logic.m_devVarIndex);
            const std::wstring unit = GetMeasureUnitText(static_cast<std::uint16_t>(logic.m_measUnitId));
            EXPECT_EQ(which == Which::General ? L"Temperature, °C" : L"CO2, ppm", unit);
        }
        // The archived logics are sorted by channel so the test does not depend on the order in
        // which the database returns them.
        std::sort(archived.begin(), archived.end());
        const std::vector<std::int32_t> channels =
            which == Which::General ? std::vector<std::int32_t>{0, 1, 2, 3} : std::vector<std::int32_t>{0, 1, 2};
        EXPECT_EQ(channels, archived);
    }
}

TEST_F(CompleteLoggersDatabaseTest, SynchronisedClockIsReadBackWithinTwoSeconds)
{
    // The zone has a base offset of 2 hours and summer time.
    const ScopedTimeZone zone("EET-2EEST,M3.5.0/3,M10.5.0/4");
    CEmulatedLoggers::Options options;
    // The clocks start 3 hours behind and 5000 s ahead of the computer, so a synchronisation that
    // does nothing would fail the two-second check.
    options.general.clockOffset = -3 * 3600;
    options.kx5.clockOffset = 5000;
    CEmulatedLoggers late(options);
    const auto devices = Search(late.Ports());
    ASSERT_EQ(2u, devices.size());
    for (const Which which : {Which::General, Which::KX5}) {
        SCOPED_TRACE(Name(which));
        CDetectedDevice& device = *devices[which == Which::General ? 0 : 1];
        ASSERT_TRUE(which == Which::General ? service.ReadSettings(device) : service.ReadKX5Settings(device));
        ASSERT_TRUE(CDeviceSynchronizeTool().Synchronize(&device)) << Boxes();
        ASSERT_TRUE(service.SynchronizeTime(device)) << Boxes();
        ASSERT_TRUE(service.ReadTime(device));
        EXPECT_LE(std::llabs(static_cast<long long>(device.GetDeviceTime() - std::time(nullptr))), 2);
    }
    late.WithGeneral([](CEmuCompleteLogger& logger) {
        // After the synchronisation, the general logger holds the zone's offset of 2 hours and the
        // summer-time flag 1.
        EXPECT_EQ(2, logger.UtcOffsetHours());
        EXPECT_EQ(1, logger.SummerTime());
    });
}

TEST_F(CompleteLoggersDatabaseTest, BatteryReplacementIsRecordedAfterTheClock)
{
    ASSERT_TRUE(CDeviceSynchronizeTool().Synchronize(&Device(Which::General))) << Boxes();
    ASSERT_TRUE(service.ReplaceBattery(Device(Which::General), 2400.0f)) << Boxes();
    loggers.WithGeneral([](CEmuCompleteLogger& logger) {
        // The battery replacement must be the last command written: its address is the battery
        // command and its bytes are the four bytes of the float 2400.
        ASSERT_FALSE(logger.CommandWrites().empty());
        const auto& write = logger.CommandWrites().back();
        EXPECT_EQ(CEmuCompleteLogger::kBatteryReplacedCommand, write.address);
        const auto capacity = std::bit_cast<std::array<std::uint8_t, 4>>(2400.0f);
        EXPECT_EQ(std::vector<std::uint8_t>(capacity.begin(), capacity.end()), write.bytes);
        // The clock must still be within two seconds of the computer, as set by the
        // synchronisation that came first.
        EXPECT_LE(std::llabs(static_cast<long long>(EmuUtcOf(logger.Clock()) - std::time(nullptr))), 2);
    });
}

TEST_F(CompleteLoggersDatabaseTest, EventLogTaskDecodesExactlyTheEventsGiven)
{
    const ScopedTimeZone zone("UTC0");
    for (const Which which : {Which::General, Which::KX5}) {
        SCOPED_TRACE(Name(which));
        CExchangeTask task(&Device(which), kTaskReadEventLog, false);
        DialogReader reader(nullptr);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.SetArchiveReader(&reader);
        tool.AddTask(task);
        tool.RunModal();
        ASSERT_EQ(CExchangeTask::kResultSuccess, task.m_result) << std::string(task.GetErrorText().begin(),
                                                                               task.GetErrorText().end());
        const std::vector<DeviceEventRecord>& records = task.m_history.GetRecords();
        if (which == Which::General) {
            const std::vector<CEmuEvent> events = loggers.WithGeneral([](CEmuCompleteLogger& l) { return l.Events(); });
            ASSERT_EQ(20u, events.size());
            ASSERT_EQ(events.size(), records.size());
            const auto descriptions = CEmuCompleteLogger::EventDescriptions();
            for (std::size_t i = 0; i < events.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(Utc(events[i].time), records[i].m_time);
                // The general logger's records are numbered from 1, in the order of its events.
                EXPECT_EQ(static_cast<std::int32_t>(i + 1), records[i].m_number);
                EXPECT_EQ(events[i].bit, records[i].m_bitIndex);
                EXPECT_EQ(events[i].active ? 1 : 0, records[i].m_bitActive);
                const CEmuEventDescription& d = descriptions.at(events[i].bit);
                // An event's own text replaces the description. Otherwise the text is the bit's
                // name followed by its set or clear text.
                const std::string text =
                    events[i].text.empty() ? d.name + " " + (events[i].active ? d.setText : d.clearText)
                                           : events[i].text;
                EXPECT_EQ(std::wstring(text.begin(), text.end()), records[i].m_text);
            }
        } else {
            const std::vector<CEmuFixedEvent> events =
                loggers.WithKX5([](CEmuCompleteKX5& l) { return l.Events(); });
            ASSERT_EQ(20u, events.size());
            ASSERT_EQ(events.size(), records.size());
            for (std::size_t i = 0; i < events.size(); ++i) {
                EXPECT_EQ(Utc(events[i].time), records[i].m_time) << i;
                // Every KX5 record reports bit index 255, whatever its code.
                EXPECT_EQ(255, records[i].m_bitIndex) << i;
            }
            EXPECT_EQ(L"Power on", records[0].m_text);
            EXPECT_EQ(L"Measuring input 1 normal", records[1].m_text);
            EXPECT_EQ(L"Measuring input 2 above the permissible limit", records[2].m_text);
        }
    }
}

TEST_F(CompleteLoggersDatabaseTest, TwoDaysOfArchiveLandInArchdataValueForValue)
{
    // A half-hour offset east of UTC makes any mistake in converting between local time and UTC
    // show up as misplaced rows.
    const ScopedTimeZone zone("XST-5:30");
    {
        SCOPED_TRACE("general logger, records by time");
        ExpectArchiveInArchdata(loggers, Device(Which::General), Which::General, kGeneralParameters);
    }
    {
        SCOPED_TRACE("KX5, the ring read as memory");
        ExpectArchiveInArchdata(loggers, Device(Which::KX5), Which::KX5, kKX5Parameters);
    }
}

TEST_F(CompleteLoggersDatabaseTest, ArchiveOfAnOlderProtocolIsReadByRecordNumber)
{
    const ScopedTimeZone zone("UTC0");
    CEmulatedLoggers::Options options;
    // Protocol version 2 with 2 channels and 1200 half-seconds gives a 600-second period, so the
    // two days hold 288 records per channel.
    options.general.protocolVersion = 2;
    options.general.channels = 2;
    options.general.periodHalfSeconds = 1200;
    CEmulatedLoggers older(options);
    const auto devices = Search({older.GeneralPort()});
    ASSERT_EQ(1u, devices.size());
    ASSERT_EQ(2, devices[0]->m_protocolVersion);
    ExpectArchiveInArchdata(older, *devices[0], Which::General, kGeneralParameters);
    // The older-protocol logger must have received no request it did not expect.
    EXPECT_TRUE(older.GeneralEmulator().Unexpected().empty());
}
