// The complete emulated loggers against the landed device domain over pseudo-terminals.
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CExchangeTask.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"
#include "foundation/CSmartTempBuffer.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/emulator/EmuChecksum.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <ctime>

using namespace emulated_test;

namespace {

// Both loggers with their defaults, each on its own line, found by the search.
class CompleteLoggersTest : public ::testing::Test
{
protected:
    // Runs before every test of the fixture, after all members are built, so the loggers are
    // already serving their lines when the search starts.
    void SetUp() override
    {
        // Only the two emulated ports are searched; the fatal assertion ends the test here if
        // either logger is missed or an extra device turns up.
        found = Search(loggers.Ports());
        ASSERT_EQ(2u, found.size());
    }

    // Takes the first found device as the general logger and the second as the KX5; the first test
    // checks this order by comparing each device's port name with the port the emulators report.
    CDetectedDevice& General() { return *found[0]; }
    CDetectedDevice& KX5() { return *found[1]; }

    // Declared first, so the device maps and the program folder are set before the loggers start
    // and the search in SetUp runs; as the first member it is destroyed last, which resets the
    // program folder after everything else is gone.
    LoggersFolder folder;
    CFakeUserInterface ui;
    CEmulatedLoggers loggers;
    std::vector<std::unique_ptr<CDetectedDevice>> found;
    CDeviceExchangeService service;
};

// Which logger of the pair a case is about.
enum class Which { General, KX5 };

const char* Name(Which which)
{
    return which == Which::General ? "general logger" : "KX5";
}

}  // namespace

TEST_F(CompleteLoggersTest, SearchFindsBothWithTheirSerialNumbersAndLabels)
{
    EXPECT_EQ(loggers.GeneralPort(), General().GetPortName());
    EXPECT_EQ(L"TL-400", General().GetInternalName());
    EXPECT_EQ(4, General().m_protocolVersion);
    EXPECT_EQ(L"0001", General().GetSerialNumber());
    EXPECT_EQ(L"Logger 0001", General().GetLabel());
    EXPECT_FALSE(General().IsKX5());

    EXPECT_EQ(loggers.KX5Port(), KX5().GetPortName());
    EXPECT_EQ(L"KX5-03", KX5().GetInternalName());
    EXPECT_EQ(L"K0001", KX5().GetSerialNumber());
    EXPECT_EQ(L"KX5 K0001", KX5().GetLabel());
    EXPECT_TRUE(KX5().IsKX5());

    EXPECT_TRUE(loggers.GeneralEmulator().Unexpected().empty());
    EXPECT_TRUE(loggers.KX5Emulator().Unexpected().empty());
}

TEST_F(CompleteLoggersTest, WrittenLabelIsFoundByASecondSearch)
{
    // Each logger runs the same steps; SCOPED_TRACE marks which one a failure came from.
    for (const Which which : {Which::General, Which::KX5}) {
        SCOPED_TRACE(Name(which));
        CDetectedDevice& device = which == Which::General ? General() : KX5();
        const std::wstring label = which == Which::General ? L"Склад 7" : L"Fridge 'B'";
        // The label is written to the device found in SetUp, and what the emulator then holds is
        // read back directly rather than through the service.
        ASSERT_TRUE(service.WriteLabel(device, label));

        const std::string stored = which == Which::General
                                       ? loggers.WithGeneral([](CEmuCompleteLogger& l) { return l.Label(); })
                                       : loggers.WithKX5([](CEmuCompleteKX5& l) { return l.Label(); });
        // The general logger is expected to hold the label as the fixed byte string shown, not as
        // the wide text; the KX5 holds its ASCII label unchanged.
        EXPECT_EQ(which == Which::General ? "\xD1\xEA\xEB\xE0\xE4 7" : "Fridge 'B'", stored);
        // A fresh search of that one port must report the written text as the label, so the stored
        // bytes have to be read back into the same wide string.
        const auto again = Search({device.GetPortName()});
        ASSERT_EQ(1u, again.size());
        EXPECT_EQ(label, again[0]->GetLabel());
    }
}

TEST_F(CompleteLoggersTest, IdentityHoldsUntilAnotherLoggerTakesThePort)
{
    for (const Which which : {Which::General, Which::KX5}) {
        SCOPED_TRACE(Name(which));
        CDetectedDevice& device = which == Which::General ? General() : KX5();
        // Output parameter; it is reset before each call so a stale 1 cannot pass the second
        // check.
        std::int32_t authenticated = 0;
        ASSERT_TRUE(service.CheckIdentity(device, authenticated));
        EXPECT_EQ(1, authenticated);

        // The general logger's serial is changed through the emulator pair, the KX5's on the
        // device itself; in both cases the detected device still carries the serial the search
        // found.
        if (which == Which::General)
            loggers.SwapSerialNumber("0099");
        else
            loggers.WithKX5([](CEmuCompleteKX5& l) { l.SetSerialNumber("K0099"); });
        authenticated = 0;
        // The check itself still succeeds; only the outcome changes to 0, since the serial on the
        // line no longer matches the detected one.
        ASSERT_TRUE(service.CheckIdentity(device, authenticated));
        EXPECT_EQ(0, authenticated);
    }
}

TEST_F(CompleteLoggersTest, SettingsReadAgreeWithTheArchiveAndAWrittenPeriodRulesNewRecords)
{
    ASSERT_TRUE(service.ReadSettings(General()));
    const CDeviceProfile& profile = *General().GetProfile();
    EXPECT_EQ(120, profile.Body.Period);
    EXPECT_EQ(4, profile.Header.ChannelCount);
    EXPECT_EQ(8, profile.Header.ChannelBlockCount);
    EXPECT_EQ(8192u, profile.Header.ArchiveCapacity);

    // A copy of the profile just read, so only the period differs from what the logger holds.
    CDeviceProfile changed(profile);
    changed.Body.Period = 600;
    // Taken before the write so the new logging start can be bounded from both sides, with one
    // second of slack each way for clock rounding.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(service.WriteSettings(General(), changed));

    loggers.WithGeneral([before](CEmuCompleteLogger& logger) {
        EXPECT_EQ(600, logger.Period());
        const CEmuArchive& archive = logger.Archive();
        EXPECT_EQ(600, archive.Period());
        EXPECT_EQ(4u, archive.Fields().size());
        EXPECT_GE(logger.LoggingStart(), before - 1);
        EXPECT_LE(logger.LoggingStart(), std::time(nullptr) + 1);
        // The new run holds at most the record of its first five minutes.
        EXPECT_TRUE(archive.IsEmpty() || archive.Newest() - archive.Oldest() <= 1);
    });
    EXPECT_TRUE(loggers.GeneralEmulator().Unexpected().empty());
}

TEST_F(CompleteLoggersTest, ChannelCountCertificationAndRestoreChangeTheImageAndTheArchiveTogether)
{
    // The channel count write works on the settings read here.
    ASSERT_TRUE(service.ReadSettings(General()));
    ASSERT_TRUE(service.WriteChannelCount(General(), 2));
    loggers.WithGeneral([](CEmuCompleteLogger& logger) {
        EXPECT_EQ(2, logger.ChannelCount());
        EXPECT_EQ(2u, logger.Archive().Fields().size());
    });

    // The settings are read again after the channel count change, before the certification write.
    ASSERT_TRUE(service.ReadSettings(General()));
    ASSERT_TRUE(service.WriteCertificationInfo(General(), L"C-2026/17", 1893456000));
    const auto image = loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Image(); });
    // The certificate text is expected at byte 62 of the logger's image, without its terminator.
    EXPECT_EQ(0, std::memcmp(image.data() + 62, "C-2026/17", 9));

    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(service.RestoreDefaults(General()));
    loggers.WithGeneral([before](CEmuCompleteLogger& logger) {
        // The defaults, with the start of the logging run that the restored channel count began.
        std::vector<std::uint8_t> image = logger.Image();
        std::vector<std::uint8_t> defaults = logger.DefaultImage();
        EXPECT_GE(logger.LoggingStart(), before - 1);
        // The same six bytes are cleared in both copies so the comparison ignores them; every
        // other byte of the restored image must equal the defaults.
        std::fill_n(image.begin() + 20, 6, 0);
        std::fill_n(defaults.begin() + 20, 6, 0);
        EXPECT_EQ(defaults, image);
        // The restore also brings the archive back to the default four channels and 120-second
        // period seen in the settings test.
        EXPECT_EQ(4u, logger.Archive().Fields().size());
        EXPECT_EQ(120, logger.Archive().Period());
    });
    EXPECT_TRUE(loggers.GeneralEmulator().Unexpected().empty());
}

TEST_F(CompleteLoggersTest, ChannelCalibrationSequenceIsRecordedAndShowsTheModeInTheImage)
{
    // Byte 6 of the image is the state the test follows; it must start as something other than the
    // calibration state, or the later checks would prove nothing.
    const std::uint8_t stateBefore = loggers.WithGeneral([](CEmuCompleteLogger& l) { return l.Image()[6]; });
    ASSERT_NE(CEmuCompleteLogger::kCalibrationState, stateBefore);

    ASSERT_TRUE(service.EnableCalibrationMode(General()));
    EXPECT_EQ(CEmuCompleteLogger::kCalibrationState,
              loggers.WithGeneral([](CEmuCompleteLogger& l) { return l.Image()[6]; }));
    ASSERT_TRUE(service.ReadSettings(General()));
    // The state read through the service's profile must match the raw image byte.
    EXPECT_EQ(CEmuCompleteLogger::kCalibrationState, General().GetProfile()->Header.LoggerState);

    ASSERT_TRUE(service.SelectCalibrationChannel(General(), 2));
    std::uint8_t points = 0;
    ASSERT_TRUE(service.ReadCalibrationPointCount(General(), points));
    EXPECT_EQ(3, points);
    // Room for two floats per point: 3 points give 3 × 2 × 4 = 24 bytes, the six values copied out
    // below.
    CSmartTempBuffer buffer(static_cast<std::int32_t>(points * 2 * sizeof(float)));
    ASSERT_TRUE(service.ReadCalibrationPoints(General(), buffer));
    float values[6];
    std::memcpy(values, buffer.GetBuffer(), sizeof values);
    EXPECT_EQ((std::vector<float>{-20.0f, 0.0f, 40.0f, 1200.0f, 8000.0f, 21500.0f}),
              std::vector<float>(values, values + 6));
    ASSERT_TRUE(service.SelectCalibrationPoint(General(), 1));
    float first = 0.0f;
    float second = 0.0f;
    ASSERT_TRUE(service.ReadAdcCode(General(), first));
    ASSERT_TRUE(service.ReadAdcCode(General(), second));
    // Two reads in a row must give different codes, so a cached or constant answer would fail.
    EXPECT_NE(first, second) << "the code moves from read to read";
    ASSERT_TRUE(service.CalibrateChannel(General()));
    ASSERT_TRUE(service.CalibrateClock(General(), 32768.5f));
    ASSERT_TRUE(service.DisableCalibrationMode(General()));

    loggers.WithGeneral([stateBefore](CEmuCompleteLogger& logger) {
        EXPECT_EQ(stateBefore, logger.Image()[6]);
        EXPECT_FALSE(logger.CalibrationMode());
        std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> writes;
        for (const auto& write : logger.CommandWrites())
            writes.emplace_back(write.address, write.bytes);
        // The clock command is expected to carry the raw bytes of the float in host order.
        const auto frequency = std::bit_cast<std::array<std::uint8_t, 4>>(32768.5f);
        // Only the command writes are listed, in the order the service sent them; the reads of
        // point count, points and ADC codes made between them do not appear.
        const decltype(writes) expected = {
            {CEmuCompleteLogger::kCalibrationModeRegister, {1}},
            {CEmuCompleteLogger::kChannelRegister, {2}},
            {CEmuCompleteLogger::kPointRegister, {1}},
            {CEmuCompleteLogger::kCalibrateRegister, {0}},
            {CEmuCompleteLogger::kClockCalibrationCommand, {frequency.begin(), frequency.end()}},
            {CEmuCompleteLogger::kCalibrationModeRegister, {0}},
        };
        EXPECT_EQ(expected, writes);
    });
}

TEST_F(CompleteLoggersTest, KX5SettingsAreReadAndTheChangedOnesWrittenInOrder)
{
    // The battery is set to a non-default value first, so the read below proves it came from the
    // logger.
    loggers.WithKX5([](CEmuCompleteKX5& logger) { logger.SetBattery(3.1f); });
    ASSERT_TRUE(service.ReadKX5Settings(KX5()));
    CKX5Info& info = *KX5().GetKX5Info();
    EXPECT_EQ(120, info.Period);
    EXPECT_EQ(3, info.ChannelCount);
    EXPECT_FLOAT_EQ(3.1f, info.Battery);

    // Both the value and its Changed flag are set; the service writes the changed settings.
    info.Period = 240;
    info.PeriodChanged = true;
    info.ChannelCount = 2;
    info.ChannelCountChanged = true;
    ASSERT_TRUE(service.WriteKX5Settings(KX5()));

    loggers.WithKX5([](CEmuCompleteKX5& logger) {
        // The variables must arrive in this order; Low and High follow Channels although only the
        // period and the channel count were marked changed.
        EXPECT_EQ((std::vector<std::string>{"arch_Period", "Channels", "Low", "High"}), logger.VariablesWritten());
        EXPECT_EQ(240, logger.Period());
        EXPECT_EQ(240, logger.Archive().Period());
        EXPECT_EQ(2u, logger.Archive().Fields().size());
    });
    EXPECT_TRUE(loggers.KX5Emulator().Unexpected().empty());
}

// Requests of a kind the logger does not serve are noted, never answered with made-up bytes.
TEST(CompleteLoggerAlone, UnservedRequestIsNotedAndLeftUnanswered)
{
    CLoggerEmulator emulator;
    emulator.AddDevice(std::make_unique<CEmuCompleteLogger>(CEmulatedLoggers::DefaultGeneral()));
    // A read of the 0x42 area, which this logger does not have: 50 01 42, address, count 1, type 0, CRC.
    std::vector<std::uint8_t> request = {0x50, 0x01, 0x42, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00};
    // The checksum is taken over every byte after the leading 0x50 and appended, so the request is
    // well formed and is refused only for its area.
    const std::vector<std::uint8_t> crc = EmuChecksumBytes(0, false, std::span(request).subspan(1));
    request.insert(request.end(), crc.begin(), crc.end());
    // An empty reply means nothing was sent back; the refusal shows up only in the emulator's list
    // of unexpected requests.
    EXPECT_TRUE(emulator.Receive(request).empty());
    ASSERT_EQ(1u, emulator.Unexpected().size());
    EXPECT_NE(std::string::npos, emulator.Unexpected()[0].find("not served")) << emulator.Unexpected()[0];
}

TEST_F(CompleteLoggersTest, KX5GeometryNamesTheArchiveAndTheEventLogItServes)
{
    constexpr std::uint8_t kTaskReadGeometry = 113;
    // The task runs against the detected KX5 through the exchange tool, the way the program runs
    // it, rather than through the service.
    CExchangeTask task(&KX5(), kTaskReadGeometry, false);
    CDeviceExchangeTool tool(ui.application.GetProgramLog());
    tool.AddTask(task);
    tool.RunModal();
    ASSERT_EQ(CExchangeTask::kResultSuccess, task.m_result);

    const CKX5Info& info = *KX5().GetKX5Info();
    const auto archiveBytes = loggers.WithKX5([](CEmuCompleteKX5& logger) {
        // The archive size the KX5 reports must equal its capacity times its record size, starting
        // at address 0.
        return logger.Archive().Capacity() * logger.Archive().RecordSize();
    });
    EXPECT_EQ(0u, info.ArchiveStart);
    EXPECT_EQ(archiveBytes, info.ArchiveSize);
    EXPECT_EQ(CEmuCompleteKX5::kEventLogStart, info.EventLogStart);
    EXPECT_EQ(CEmuCompleteKX5::kEventCapacity * CEmuEventLog::kFixedRecordBytes, info.EventLogSize);
}

TEST(CompleteLoggerAlone, SetupsALoggerCannotHoldAreRefused)
{
    // Builds a default general setup, applies one change and returns a lambda that constructs the
    // logger, so any throw happens inside EXPECT_THROW and not while the case is set up.
    const auto general = [](auto change) {
        CEmuCompleteLoggerSetup setup = CEmulatedLoggers::DefaultGeneral();
        change(setup);
        return [setup] { CEmuCompleteLogger logger(setup); };
    };
    EXPECT_THROW(general([](auto& s) { s.channels = 0; })(), std::invalid_argument);
    // Zero and nine channels are both refused.
    EXPECT_THROW(general([](auto& s) { s.channels = 9; })(), std::invalid_argument);
    // A 21-character label is refused while the next line's 20 characters are accepted, which pins
    // the limit at 20.
    EXPECT_THROW(general([](auto& s) { s.label = std::string(21, 'L'); })(), std::invalid_argument);
    EXPECT_NO_THROW(general([](auto& s) { s.label = std::string(20, 'L'); })());
    CEmuCompleteKX5Setup kx5 = CEmulatedLoggers::DefaultKX5();
    kx5.channels = 4;
    // A KX5 setup is refused with 4 channels; its default has 3.
    EXPECT_THROW(CEmuCompleteKX5{kx5}, std::invalid_argument);
}
