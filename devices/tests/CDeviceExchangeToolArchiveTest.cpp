// The archive read task against an emulated archive logger on a pseudo-terminal.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevArchReaderBase.h"
#include "comm/CDevArchRecordList.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CEmuFault.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

using namespace exchange_test;

namespace {

constexpr std::uint8_t kAddress = 7;
constexpr std::uint8_t kTaskReadArchive = 6;
constexpr std::uint16_t kPeriod = 120;    // one minute
// 1 September 2026 00:00 in one-minute records since 2000.
constexpr std::uint32_t kBase = 9740u * 1440u;
constexpr CTime k2000 = 946684800;

// Four temperature channels of testing/devmaps/AR-100_1.00.dm2, 0.1 degC.
std::vector<CEmuArchField> Fields()
{
    std::vector<CEmuArchField> fields;
    for (std::uint8_t channel = 0; channel < 4; ++channel)
        fields.push_back({2, 0, 3, 0x1A00u + 2u * channel, 3, channel, 1, 0});
    return fields;
}

CTime RecordTime(std::uint32_t record)
{
    return k2000 + CTime{record} * (kPeriod / 2);
}

// Asks the download to stop once `stopWhen` holds, as Abort does; asked on the exchange's thread while it waits.
class StoppingReader : public CDevArchReaderBase
{
public:
    explicit StoppingReader(std::function<bool()> stopWhen) : m_stopWhen(std::move(stopWhen)) {}

    bool OnProgress(std::uint32_t, std::uint32_t) override { return !IsStopRequested(); }
    bool IsStopRequested() override { return m_stopped = m_stopped || m_stopWhen(); }

private:
    std::function<bool()> m_stopWhen;
    bool m_stopped = false;
};

// Progress calls; answers false from call `cancelAt` (1-based) on.
class RecordingReader : public CDevArchReaderBase
{
public:
    explicit RecordingReader(std::size_t cancelAt = 0) : m_cancelAt(cancelAt) {}

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        m_calls.emplace_back(done, remaining);
        return m_cancelAt == 0 || m_calls.size() < m_cancelAt;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_calls;

private:
    std::size_t m_cancelAt;
};

// An archive logger of 1201 records around kBase on the line's emulator.
CEmuArchiveLogger& AddArchiveLogger(EmulatedLine& line, std::uint8_t protocolVersion = 4)
{
    CEmuArchiveLogger::Layout layout;
    layout.recordsPerPacket = 40;
    CEmuArchive archive(Fields(), kPeriod, 5000, CEmuArchive::Layout::TimeAndDataLast);
    archive.Write(kBase - 100, kBase + 1100);
    auto logger =
        std::make_unique<CEmuArchiveLogger>(kAddress, Identity("AR-100", "1.00", protocolVersion), 0, std::move(archive),
                                            layout);
    CEmuArchiveLogger& added = *logger;
    line.emulator.AddDevice(std::move(logger));
    return added;
}

class ArchiveTaskTest : public ::testing::Test
{
protected:
    ArchiveTaskTest() { AddArchiveLogger(line); }

    // Runs task 6 for records first..last, the start one second early as the download dialog sets it.
    std::unique_ptr<CExchangeTask> Run(std::uint32_t first, std::uint32_t last, CDevArchRecordList* list,
                                       CDevArchReaderBase* reader, EmulatedLine* on = nullptr)
    {
        const std::unique_ptr<CDetectedDevice> device =
            MakeDevice((on != nullptr ? on : &line)->Path(), kAddress, L"AR-100", L"1.00", m_protocolVersion);
        device->SetSerialNumber(L"SN-42");
        auto task = std::make_unique<CExchangeTask>(device.get(), kTaskReadArchive, false);
        task->m_intervalStart = RecordTime(first) - 1;
        task->m_intervalEnd = RecordTime(last);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        tool.GetBus().SetReplyTimeout(200);
        tool.SetArchiveRecordList(list);
        tool.SetArchiveReader(reader);
        tool.AddTask(*task);
        tool.RunModal();
        m_busEntry = tool.GetBus().GetDevice(kAddress);
        task->m_device = nullptr;
        return task;
    }

    std::size_t Logged(const std::wstring& text, const EmulatedLine* on = nullptr)
    {
        return ui.application.CountProgramLog((on != nullptr ? on : &line)->Path() + L": " + text);
    }

    std::size_t ArchiveRequests()
    {
        std::size_t count = 0;
        line.emulator.WithDevice(kAddress, [&](CEmuLogger& logger) {
            for (const CEmuFrame& frame : logger.Requests())
                count += frame.function == 0x24 ? 1 : 0;
        });
        return count;
    }

    CDevMapLibraryFolder devMaps;
    CFakeUserInterface ui;
    EmulatedLine line;
    CDevArchRecordList list;
    // Of the logger Run makes for the task.
    std::uint8_t m_protocolVersion = 4;
    // The bus's entry of the logger when Run's download ended.
    CQBusDeviceEntry m_busEntry;
};

}  // namespace

TEST_F(ArchiveTaskTest, DownloadsTheIntervalIntoTheList)
{
    const ScopedTimeZone zone("XST-5:30");
    RecordingReader reader;
    const auto task = Run(kBase, kBase + 299, &list, &reader);

    ASSERT_EQ(task->m_result, CExchangeTask::kResultSuccess) << task->GetErrorText();
    EXPECT_EQ(task->GetErrorText(), L"");
    ASSERT_EQ(list.GetCount(), 300u * 4u);
    CoDevArchRecord first;
    ASSERT_TRUE(list.PopRecord(first));
    EXPECT_EQ(TimestampToCTime(first.m_timestamp), RecordTime(kBase));
    EXPECT_EQ(first.m_name, "Temperature");
    ASSERT_FALSE(reader.m_calls.empty());
    EXPECT_EQ(reader.m_calls.back(), (std::pair<std::uint32_t, std::uint32_t>{300, 0}));

    EXPECT_EQ(Logged(L"Downloading archive of the data logger #SN-42..."), 1u);
    // 1 September 2026 00:00 UTC, one second early, in local time (UTC+5:30).
    EXPECT_EQ(Logged(L"Time interval: [01.09.2026 05:29:59 - 01.09.2026 10:29:00]"), 1u);
    EXPECT_EQ(Logged(L"Archive is successfully downloaded"), 1u);
}

TEST_F(ArchiveTaskTest, MissingListFailsWithTheReasonAndMissingCallbackRunsWithoutProgress)
{
    RecordingReader reader;
    const auto failed = Run(kBase, kBase + 9, nullptr, &reader);
    EXPECT_EQ(failed->m_result, CExchangeTask::kResultFailed);
    EXPECT_EQ(failed->GetErrorText(), L"No record list was given to receive the archive");
    EXPECT_EQ(ArchiveRequests(), 0u);
    EXPECT_TRUE(reader.m_calls.empty());

    const auto quiet = Run(kBase, kBase + 9, &list, nullptr);
    EXPECT_EQ(quiet->m_result, CExchangeTask::kResultSuccess) << quiet->GetErrorText();
    EXPECT_EQ(list.GetCount(), 10u * 4u);
}

TEST_F(ArchiveTaskTest, CancelByTheCallbackIsSuccessWithTheRecordsSoFar)
{
    RecordingReader reader(2);
    const auto task = Run(kBase, kBase + 999, &list, &reader);

    ASSERT_EQ(task->m_result, CExchangeTask::kResultSuccess) << task->GetErrorText();
    ASSERT_EQ(reader.m_calls.size(), 2u);
    EXPECT_EQ(list.GetCount(), reader.m_calls.back().first * 4u);
    EXPECT_GT(list.GetCount(), 0u);
    EXPECT_LT(list.GetCount(), 1000u * 4u);
    EXPECT_EQ(ui.application.CountProgramLog(L"WARNING: " + line.Path() + L": Downloading of the archive was "
                                             L"interrupted"), 1u);
    EXPECT_EQ(Logged(L"Archive is successfully downloaded"), 0u);
}

TEST_F(ArchiveTaskTest, IntervalWithoutRecordsSucceedsWithNone)
{
    for (const std::uint8_t version : {1, 4}) {
        m_protocolVersion = version;
        // Wholly after the newest record, wholly before the oldest.
        for (const auto& [first, last] : {std::pair{kBase + 1200, kBase + 1300}, std::pair{kBase - 300, kBase - 200}}) {
            SCOPED_TRACE(testing::Message() << "version " << int{version} << ", records " << first << ".." << last);
            EmulatedLine other;
            AddArchiveLogger(other, version);
            RecordingReader reader;
            CDevArchRecordList records;
            // A later line may take the path of an earlier one: count the lines of this run only.
            const std::size_t emptyBefore = Logged(L"The data logger holds no archive records of the time interval", &other);
            const std::size_t doneBefore = Logged(L"Archive is successfully downloaded", &other);
            const auto task = Run(first, last, &records, &reader, &other);
            EXPECT_EQ(task->m_result, CExchangeTask::kResultSuccess) << task->GetErrorText();
            EXPECT_EQ(records.GetCount(), 0u);
            EXPECT_EQ(task->m_corruptRecords, 0u);
            EXPECT_EQ(Logged(L"The data logger holds no archive records of the time interval", &other) - emptyBefore, 1u);
            EXPECT_EQ(Logged(L"Archive is successfully downloaded", &other), doneBefore);
        }
    }
}

TEST_F(ArchiveTaskTest, CorruptRecordsAreCountedForTheCallerAndLogged)
{
    for (const std::uint8_t version : {1, 4}) {
        SCOPED_TRACE(static_cast<int>(version));
        m_protocolVersion = version;
        EmulatedLine other;
        CEmuArchiveLogger& logger = AddArchiveLogger(other, version);
        other.emulator.WithDevice(kAddress, [&](CEmuLogger&) {
            for (const std::uint32_t record : {kBase + 3, kBase + 4, kBase + 50, kBase + 130, kBase + 131, kBase + 200})
                logger.Archive().Corrupt(record);
            return 0;
        });
        CDevArchRecordList records;
        const std::wstring warning =
            L"WARNING: " + other.Path() + L": 6 records of the period were corrupt in the logger and were not stored";
        const std::size_t before = ui.application.CountProgramLog(warning);
        const auto task = Run(kBase, kBase + 299, &records, nullptr, &other);
        ASSERT_EQ(task->m_result, CExchangeTask::kResultSuccess) << task->GetErrorText();
        EXPECT_EQ(task->m_corruptRecords, 6u);
        EXPECT_EQ(records.GetCount(), 294u * 4u);
        EXPECT_EQ(ui.application.CountProgramLog(warning) - before, 1u);
    }
}

// Reproduces "Error without details" for a logger lost before the first record came. A logger that stops answering
// (silent, or its line lost) is named in the error text and flagged, also when the reader stopped the download
// meanwhile; one that answers wrongly is not taken for a silent one.
TEST_F(ArchiveTaskTest, ProtocolFailuresBecomeTheTaskErrorTextNamingALoggerThatStopsAnswering)
{
    const std::wstring inPart = L"The data logger #SN-42 stopped answering; the archive was read only in part";
    const std::wstring nothing = L"The data logger #SN-42 does not answer";
    using Fault = std::function<void(CLoggerEmulator&, CEmuArchiveLogger&)>;
    const auto silentAfter = [](std::size_t packets) -> Fault {
        return [packets](CLoggerEmulator&, CEmuArchiveLogger& logger) { logger.StopAnsweringAfter(packets); };
    };
    const auto cutInside = [](CLoggerEmulator::LineCut cut) -> Fault {
        return [cut](CLoggerEmulator& emulator, CEmuArchiveLogger&) { emulator.CutLine(cut); };
    };
    const Fault wrongChecksums = [](CLoggerEmulator& emulator, CEmuArchiveLogger&) {
        emulator.QueueFault(CEmuFault{});
        emulator.SetPersistentFault(CEmuFault::CorruptChecksum());
    };
    struct Case {
        const char* name;
        Fault fault;
        // The reader stops the download at this report (1-based); 0 never.
        std::size_t cancelAt;
        std::uint8_t result;
        // Empty for a failure: any text that does not say the logger stopped answering.
        std::wstring text;
        bool noAnswer;
        bool recordsArrive;
    };
    // Identification takes one packet, the structure five (one a field, then its end), the first batch two (it asks
    // for one record, then the end).
    const std::vector<Case> cases = {
        {"silent after the first batch", silentAfter(1 + 5 + 2), 0, CExchangeTask::kResultFailed, inPart, true, true},
        {"silent after the identification", silentAfter(1), 0, CExchangeTask::kResultFailed, nothing, true, false},
        {"line lost inside the second batch", cutInside({0x24, 1, 1, 30}), 0, CExchangeTask::kResultFailed, inPart,
         true, true},
        {"line lost inside the structure's reply", cutInside({0x24, 2, 0, 4}), 0, CExchangeTask::kResultFailed,
         nothing, true, false},
        // The second report follows the first failed batch.
        {"stopped while the logger is silent", silentAfter(1 + 5 + 2), 2, CExchangeTask::kResultSuccess, L"", true,
         true},
        {"every reply after the identification with a wrong checksum", wrongChecksums, 0,
         CExchangeTask::kResultFailed, L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedLine faulty;
        c.fault(faulty.emulator, AddArchiveLogger(faulty));
        RecordingReader reader(c.cancelAt);
        CDevArchRecordList records;
        // A later line may take the path of an earlier one: the lines of this run only.
        const std::size_t linesBefore = ui.application.ProgramLogLines().size();
        const auto task = Run(kBase, kBase + 999, &records, &reader, &faulty);
        std::vector<std::wstring> failureLines;
        const std::vector<std::wstring> lines = ui.application.ProgramLogLines();
        for (std::size_t i = linesBefore; i < lines.size(); ++i) {
            if (lines[i].find(L"Error while downloading archive: ") != std::wstring::npos)
                failureLines.push_back(lines[i]);
        }

        EXPECT_EQ(task->m_result, c.result);
        EXPECT_EQ(task->m_noAnswer, c.noAnswer);
        EXPECT_EQ(records.GetCount() != 0, c.recordsArrive);
        EXPECT_EQ(Logged(L"Archive is successfully downloaded", &faulty), 0u);
        if (c.result == CExchangeTask::kResultSuccess) {
            EXPECT_EQ(task->GetErrorText(), L"");
            EXPECT_TRUE(failureLines.empty());
            continue;
        }
        if (c.text.empty()) {
            EXPECT_NE(task->GetErrorText(), inPart);
            EXPECT_NE(task->GetErrorText(), nothing);
        } else {
            EXPECT_EQ(task->GetErrorText(), c.text);
        }
        ASSERT_EQ(failureLines.size(), 1u);
        EXPECT_NE(failureLines[0].find(L"ERROR: " + faulty.Path() + L": Error while downloading archive: " +
                                       task->GetErrorText()),
                  std::wstring::npos)
            << failureLines[0];
    }
}

// Reproduces an Abort taken for a silent logger: a stop asked while a reply is awaited, the request sent and the
// reply not yet come, ends the download as an interruption with the records so far. Nothing is counted against the
// logger for it; a logger that had already left a batch unanswered, or part of one, is still named.
TEST_F(ArchiveTaskTest, AStopWhileAReplyIsAwaitedIsNoSilenceOfTheLogger)
{
    const struct {
        const char* name;
        // Packets the logger answers (identification, structure, first batch), or all.
        std::optional<std::size_t> answered;
        bool noAnswer;
    } cases[] = {
        {"the logger answers every request", std::nullopt, false},
        {"the logger went silent the batch before", 1 + 5 + 2, true},
        // Two of the second batch's packets come, then nothing: that batch keeps part of its records.
        {"the logger went silent inside the batch before, which kept part of its records", 1 + 5 + 2 + 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every reply takes a moment to come: a stop always finds the third batch's reply still awaited.
        EmulatedLine slow(CEmulatorLine::Options{.replyDelay = std::chrono::milliseconds(150)});
        CEmuArchiveLogger& logger = AddArchiveLogger(slow);
        if (c.answered)
            slow.emulator.WithDevice(kAddress, [&](CEmuLogger&) { logger.StopAnsweringAfter(*c.answered); });
        const auto batchRequests = [&] {
            return slow.emulator.WithDevice(kAddress, [](CEmuLogger& device) {
                const std::vector<CEmuFrame> requests = device.Requests();
                return std::count_if(requests.begin(), requests.end(), [](const CEmuFrame& frame) {
                    return frame.function == 0x24 && frame.mode == 1;
                });
            });
        };
        StoppingReader reader([&] { return batchRequests() >= 3; });
        CDevArchRecordList records;
        // A later line may take the path of an earlier one: the lines of this run only.
        const std::wstring interrupted = L"Downloading of the archive was interrupted";
        const std::size_t interruptedBefore = Logged(interrupted, &slow);
        const auto task = Run(kBase, kBase + 999, &records, &reader, &slow);

        EXPECT_EQ(batchRequests(), 3);
        EXPECT_EQ(task->m_result, CExchangeTask::kResultSuccess) << task->GetErrorText();
        EXPECT_EQ(task->GetErrorText(), L"");
        EXPECT_EQ(task->m_noAnswer, c.noAnswer);
        EXPECT_GT(records.GetCount(), 0u);
        EXPECT_EQ(Logged(interrupted, &slow) - interruptedBefore, 1u);
        if (!c.answered) {
            EXPECT_EQ(m_busEntry.failures, 0u);
            EXPECT_EQ(m_busEntry.noResponseErrors, 0u);
            EXPECT_EQ(m_busEntry.packetFormatErrors + m_busEntry.checksumErrors + m_busEntry.otherErrors, 0u);
        } else {
            // The unanswered batch's request alone.
            EXPECT_EQ(m_busEntry.noResponseErrors, 1u);
        }
    }
}
