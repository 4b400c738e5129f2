// How the emulated loggers sit on their lines: one a line for a search, or both on one line at their addresses.
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace emulated_test;

namespace {

// Builds a device as a search would report it, so the exchange service can be pointed at one
// emulated logger at a given port and bus address without running a search. The memory-card flag
// is always set.
std::unique_ptr<CDetectedDevice> Detected(const std::wstring& port, std::uint8_t address, const std::wstring& name,
                                          const std::wstring& version, int protocolVersion,
                                          const std::wstring& serialNumber)
{
    auto device = std::make_unique<CDetectedDevice>();
    device->SetPortName(port);
    device->m_busAddress = address;
    device->SetInternalName(name);
    device->SetFirmwareVersion(version);
    device->m_protocolVersion = protocolVersion;
    device->m_hasMemoryCard = 1;
    device->SetSerialNumber(serialNumber);
    return device;
}

// Binary mode keeps the bytes exactly as stored, so the two maps are compared byte for byte and
// line ends cannot differ between them.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Two further general loggers are found after the general logger and the KX5 logger, with serial
// numbers continuing from 0001. GeneralPort(2) is the port of the fourth logger found, the one
// with serial 0003.
TEST(EmulatedLoggersWiringTest, FurtherGeneralLoggersEachGetALineAndASerialNumber)
{
    LoggersFolder folder;
    CEmulatedLoggers::Options options;
    options.moreGeneral = 2;
    CEmulatedLoggers loggers(options);

    const auto found = Search(loggers.Ports());
    std::vector<std::wstring> serials;
    for (const auto& device : found)
        serials.push_back(device->GetSerialNumber());
    EXPECT_EQ((std::vector<std::wstring>{L"0001", L"K0001", L"0002", L"0003"}), serials);
    EXPECT_EQ(loggers.GeneralPort(2), found.at(3)->GetPortName());
}

TEST(EmulatedLoggersWiringTest, LoggerWithoutASerialNumberIsFoundWithoutOne)
{
    LoggersFolder folder;
    CEmulatedLoggers::Options options;
    // An empty serial number must reach the search result as empty, while the label still reads
    // "Logger 0001".
    options.general.serialNumber = "";
    CEmulatedLoggers loggers(options);
    const auto found = Search({loggers.GeneralPort()});
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(L"", found[0]->GetSerialNumber());
    EXPECT_EQ(L"Logger 0001", found[0]->GetLabel());
}

TEST(EmulatedLoggersWiringTest, BothOnOneLineAnswerTheirOwnAddresses)
{
    LoggersFolder folder;
    CFakeUserInterface ui;
    CEmulatedLoggers::Options options;
    // With oneLine both emulators share one port, and the two asserts below check that before any
    // exchange takes place.
    options.oneLine = true;
    options.general.channels = 6;
    CEmulatedLoggers loggers(options);
    ASSERT_EQ(loggers.GeneralPort(), loggers.KX5Port());
    ASSERT_EQ(1u, loggers.Ports().size());

    // Each device is built at its own bus address on the shared port, so each request is meant for
    // only one of the two emulators.
    auto general = Detected(loggers.GeneralPort(), loggers.GeneralAddress(), L"TL-400", L"4.00", 4, L"0001");
    auto kx5 = Detected(loggers.KX5Port(), loggers.KX5Address(), L"KX5-03", L"1.00", 0, L"K0001");
    CDeviceExchangeService service;
    ASSERT_TRUE(service.ReadSettings(*general));
    EXPECT_EQ(6, general->GetProfile()->Header.ChannelCount);
    ASSERT_TRUE(service.ReadKX5Settings(*kx5));
    // The KX5 logger's channel count is not set by the options, which change only the general
    // logger's channels to 6.
    EXPECT_EQ(3, kx5->GetKX5Info()->ChannelCount);
    std::int32_t authenticated = 0;
    ASSERT_TRUE(service.CheckIdentity(*kx5, authenticated));
    EXPECT_EQ(1, authenticated);
    // A request the general emulator did not expect is recorded in this list, which must stay
    // empty. The message after << is evaluated only when the expectation fails, so front() is
    // never called on an empty list.
    const auto unexpected = loggers.GeneralEmulator().Unexpected();
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

TEST(EmulatedLoggersWiringTest, SilencedLoggerIsNoLongerAuthenticated)
{
    LoggersFolder folder;
    CFakeUserInterface ui;
    CEmulatedLoggers loggers;
    auto general = Detected(loggers.GeneralPort(), loggers.GeneralAddress(), L"TL-400", L"4.00", 4, L"0001");
    CDeviceExchangeService service;
    std::int32_t authenticated = 0;
    ASSERT_TRUE(service.CheckIdentity(*general, authenticated));
    EXPECT_EQ(1, authenticated);

    // With 0 packets left, the general logger stops answering from the next reply on, so the
    // identity check fails and authenticated stays 0.
    CEmulatedLoggers::SilenceAfter(loggers.GeneralEmulator(), 0);
    authenticated = 0;
    EXPECT_FALSE(service.CheckIdentity(*general, authenticated));
    EXPECT_EQ(0, authenticated);
}

// The maps in testing/devmaps are the ones the loggers write, so other tests may copy that folder.
TEST(EmulatedLoggersWiringTest, DevMapFixturesAreTheMapsTheLoggersWrite)
{
    // The maps are written to a temporary folder and compared with the fixture folder named by
    // KELVARO_DEVMAPS_DIR. SCOPED_TRACE tags each failure with the name of the map being compared.
    TempFolder folder;
    CEmulatedLoggers::WriteDevMaps(folder.Path());
    for (const char* name : {"TL-400_4.00.dm2", "KX5-03_1.00.dm2"}) {
        SCOPED_TRACE(name);
        const std::string written = FileText(folder.Path(name));
        // This rules out a pass where both reads return nothing and therefore compare equal.
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, FileText(std::filesystem::path(KELVARO_DEVMAPS_DIR) / name));
    }
}
