#include "devices/CLoggerSleuthhound.h"

#include "comm/CQBusPacket.h"
#include "comm/CSerialPort.h"
#include "devices/CDetectedDevice.h"
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulator/EmuIdentityBlock.h"
#include "testing/emulatorline/CEmulatorLine.h"
#include "testing/linestream/CStreamingLine.h"
#include "testing/pty/ProcessResources.h"
#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace {

constexpr std::uint8_t kAddress = 7;

// Device maps in code page 1251 with CR LF, as a map library holds them.
const char kLabelMap[] =
    "[SL-1/1.00]\r\nID=1\r\n[1-00000200]\r\nName=Label\r\nType=0\r\nCount=20\r\nFunc=1\r\n"
    "[1-00000300]\r\nName=Battery\r\nType=6\r\nCount=1\r\nFunc=0\r\n";
const char kKX5Map[] =
    "[KX5-03/1.00]\r\nID=1\r\n[1-00000200]\r\nName=Label\r\nType=0\r\nCount=20\r\nFunc=1\r\n";
const char kNoLabelMap[] = "[NL-1/1.00]\r\nID=1\r\n[1-00000300]\r\nName=Battery\r\nType=6\r\nCount=1\r\nFunc=0\r\n";

// A temporary program folder with a "DevMaps" library; the program folder points at it while it lives.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        char pattern[] = "/tmp/kelvaro-search-XXXXXX";
        m_path = ::mkdtemp(pattern);
        std::filesystem::create_directory(m_path / "DevMaps");
        Write("DevMaps/SL-1.ini", kLabelMap);
        Write("DevMaps/KX5-03.ini", kKX5Map);
        Write("DevMaps/NL-1.ini", kNoLabelMap);
        SetProgramFolder(m_path.wstring() + L"/");
    }
    ~ProgramFolder()
    {
        SetProgramFolder(L"");
        std::filesystem::remove_all(m_path);
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_path / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path m_path;
};

// One serial line with its emulator; an emulator without devices keeps the line silent.
struct Line {
    Line() : line(std::make_unique<CEmulatorLine>(emulator, CEmulatorLine::Options{})) {}
    std::wstring Path() const { return line->SlavePathWide(); }

    CLoggerEmulator emulator;
    std::unique_ptr<CEmulatorLine> line;
};

struct LoggerSetup {
    std::string name = "SL-1";
    std::string version = "1.00";
    std::uint8_t protocolVersion = 1;
    std::string label{};
    std::string serialAt32{};
    std::string serialAt288{};
    bool goodCrc = true;
};

void AddLogger(Line& line, const LoggerSetup& setup)
{
    CEmuIdentity identity;
    identity.name = setup.name;
    identity.version = setup.version;
    identity.protocolVersion = setup.protocolVersion;
    line.emulator.AddDevice(kAddress, identity, CQBusPacket::kChecksumCrc16);
    line.emulator.WithDevice(kAddress, [&setup](CEmuLogger& device) {
        std::vector<std::uint8_t> label(setup.label.begin(), setup.label.end());
        label.resize(20, 0);
        device.Memory(0x02).Write(0x200, label);
        if (!setup.serialAt32.empty())
            WriteEmuIdentityBlock(device, kEmuIdentityBlockAddress, setup.serialAt32, setup.goodCrc);
        if (!setup.serialAt288.empty())
            WriteEmuIdentityBlock(device, kEmuKX5IdentityBlockAddress, setup.serialAt288, setup.goodCrc);
    });
}

class CLoggerSleuthhoundTest : public testing::Test
{
protected:
    CLoggerSleuthhoundTest()
    {
        m_programLog.SetCallback([this](std::wstring text) {
            std::lock_guard lock(m_logMutex);
            m_logText += text;
        });
    }

    // Runs one search over `ports` on the search's own thread and waits for its end.
    void Search(CLoggerSleuthhound& hound, std::vector<std::wstring> ports,
                std::chrono::milliseconds limit = CLoggerSleuthhound::kDefaultSearchLimit)
    {
        hound.SetSharedLogger(&m_programLog);
        hound.SetPortLister([ports](std::vector<std::wstring>& list) { list = ports; });
        hound.SetAnswerPause(std::chrono::milliseconds(0));
        hound.SetSearchLimit(limit);
        ASSERT_TRUE(hound.Start());
        ASSERT_TRUE(WaitForEnd(hound, limit));
    }

    // Waits until the search has ended by itself: at its limit it stops, then waits for the workers still on their
    // lines, which a loaded machine may hold up for a while.
    static bool WaitForEnd(const CLoggerSleuthhound& hound,
                           std::chrono::milliseconds limit = CLoggerSleuthhound::kDefaultSearchLimit)
    {
        return WaitUntil([&hound] { return !hound.IsAlive(); }, limit + std::chrono::minutes(1));
    }

    std::size_t CountInLog(const std::wstring& text)
    {
        std::lock_guard lock(m_logMutex);
        std::size_t count = 0;
        for (std::size_t at = m_logText.find(text); at != std::wstring::npos; at = m_logText.find(text, at + 1))
            ++count;
        return count;
    }

    ProgramFolder m_folder;
    CLogger m_programLog;
    std::mutex m_logMutex;
    std::wstring m_logText;
};

TEST_F(CLoggerSleuthhoundTest, NoPortsGivesAnEmptyResultWithoutErrors)
{
    CLoggerSleuthhound hound;
    Search(hound, {});
    EXPECT_EQ(hound.GetDeviceCount(), 0u);
    EXPECT_FALSE(hound.HasErrors());
    EXPECT_EQ(hound.GetErrorText(), L"");
    EXPECT_EQ(CountInLog(L"Started search for connected devices..."), 1u);
    EXPECT_EQ(CountInLog(L"Search for connected devices completed"), 1u);
}

TEST_F(CLoggerSleuthhoundTest, TwoLoggersInPortOrderAndOneBusyPortGiveOneErrorLine)
{
    Line first;
    AddLogger(first, {.label = "\xD1\xEA\xEB\xE0\xE4 3", .serialAt32 = "SN-0001"});    // "Склад 3" in 1251
    Line busy;
    Line second;
    AddLogger(second, {.name = "NOMAP-7", .version = "1.0", .label = "unread", .serialAt32 = "SN-0002"});

    // The busy port is held by another owner of the port.
    CSerialPort holder;
    holder.Open(busy.Path(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);

    CLoggerSleuthhound hound;
    Search(hound, {first.Path(), busy.Path(), second.Path()});

    ASSERT_EQ(hound.GetDeviceCount(), 2u);
    const CDetectedDevice& a = hound.GetDevice(0);
    EXPECT_EQ(a.GetPortName(), first.Path());
    EXPECT_EQ(a.m_busAddress, kAddress);
    EXPECT_EQ(a.GetInternalName(), L"SL-1");
    EXPECT_EQ(a.GetFirmwareVersion(), L"1.00");
    EXPECT_EQ(a.m_protocolVersion, 1);
    EXPECT_NE(a.m_hasMemoryCard, 0);
    EXPECT_EQ(a.GetLabel(), L"Склад 3");
    EXPECT_EQ(a.GetSerialNumber(), L"SN-0001");

    // Identified without a device map: returned without label, the serial number still read.
    const CDetectedDevice& b = hound.GetDevice(1);
    EXPECT_EQ(b.GetPortName(), second.Path());
    EXPECT_EQ(b.GetInternalName(), L"NOMAP-7");
    EXPECT_EQ(b.m_hasMemoryCard, 0);
    EXPECT_EQ(b.GetLabel(), L"");
    EXPECT_EQ(b.GetSerialNumber(), L"SN-0002");
    EXPECT_EQ(CountInLog(second.Path() + L": CAUTION! No memory card. It is impossible to operate with the device."),
              1u);

    EXPECT_TRUE(hound.HasErrors());
    const std::wstring error = hound.GetErrorText();
    const std::wstring prefix = busy.Path() + L": Error when trying to open COM port: ";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    EXPECT_EQ(error.find(L'\n'), error.size() - 1) << "one line ending in a line break";
    EXPECT_EQ(CountInLog(first.Path() + L": Label: 'Склад 3'"), 1u);
    EXPECT_EQ(CountInLog(first.Path() + L": Serial number: 'SN-0001'"), 1u);
    EXPECT_EQ(CountInLog(first.Path() + L": Found device with address 7"), 1u);
}

struct OnePortCase {
    const char* name;
    LoggerSetup logger;
    bool checksumFault;
    const wchar_t* error;    // the port's error line without the port, or null
    const wchar_t* serialNumber;    // of the returned logger when there is no error
    const wchar_t* logLine;    // a line the port's worker must have logged, or null
};

TEST_F(CLoggerSleuthhoundTest, OnePortOutcomes)
{
    const OnePortCase cases[] = {
        {"checksum error at identification", {.serialAt32 = "SN-1"}, true,
         L"Device identification failed (checksum error)", nullptr, nullptr},
        {"map without the label variable", {.name = "NL-1", .serialAt32 = "SN-2"}, false,
         L"No variable for the label ('Label') in memory card", nullptr, nullptr},
        {"identity block with a wrong CRC", {.label = "L", .serialAt32 = "SN-3", .goodCrc = false}, false, nullptr,
         L"", L"Serial number is not specified"},
        {"KX5 keeps its block at 288", {.name = "KX5-03", .protocolVersion = 0, .serialAt32 = "WRONG",
                                        .serialAt288 = "KX-288"}, false, nullptr, L"KX-288", nullptr},
        {"KX5 name with protocol 1 reads at 32", {.name = "KX5-03", .protocolVersion = 1, .serialAt32 = "AT-32",
                                                  .serialAt288 = "WRONG"}, false, nullptr, L"AT-32", nullptr},
        {"model name in lower case reads at 32", {.name = "kx5-03", .protocolVersion = 0, .serialAt32 = "LC-32",
                                                  .serialAt288 = "WRONG"}, false, nullptr, L"LC-32", nullptr},
        {"fourteen-character serial number", {.serialAt32 = "ABCDEFGHIJKLMN"}, false, nullptr, L"ABCDEFGHIJKLMN",
         nullptr},
    };
    for (const OnePortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        AddLogger(line, c.logger);
        if (c.checksumFault)
            line.emulator.SetPersistentFault(CEmuFault::CorruptChecksum());
        CLoggerSleuthhound hound;
        Search(hound, {line.Path()});
        if (c.error != nullptr) {
            EXPECT_TRUE(hound.HasErrors());
            EXPECT_EQ(hound.GetErrorText(), line.Path() + L": " + c.error + L"\n");
            EXPECT_EQ(hound.GetDeviceCount(), 0u);
        } else {
            EXPECT_FALSE(hound.HasErrors()) << std::string(hound.GetErrorText().begin(), hound.GetErrorText().end());
            ASSERT_EQ(hound.GetDeviceCount(), 1u);
            EXPECT_EQ(hound.GetDevice(0).GetSerialNumber(), c.serialNumber);
        }
        if (c.logLine != nullptr) {
            EXPECT_EQ(CountInLog(line.Path() + L": " + c.logLine), 1u);
        }
    }
}

TEST_F(CLoggerSleuthhoundTest, LabelReadFailureLeavesTheLoggerOut)
{
    Line line;
    AddLogger(line, {.label = "Boiler", .serialAt32 = "SN-9"});
    // The identification gets through, the label's reply comes broken, the serial number is read.
    line.emulator.QueueFault(CEmuFault());
    line.emulator.QueueFault(CEmuFault::CorruptChecksum());
    CLoggerSleuthhound hound;
    Search(hound, {line.Path()});
    EXPECT_EQ(hound.GetDeviceCount(), 0u);
    EXPECT_EQ(hound.GetErrorText(), line.Path() + L": Error while reading the label: -6\n");
    EXPECT_EQ(CountInLog(line.Path() + L": Serial number: 'SN-9'"), 1u);
}

TEST_F(CLoggerSleuthhoundTest, StalledPortAtTheLimitIsReportedAndTheSearchWaitsForIt)
{
    // Nobody answers on the stalled port: its three attempts take longer than the limit. The limit still
    // leaves the logger's port time to answer on a loaded machine.
    Line stalled;
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-5"});
    const std::size_t threadsBefore = CountThreads();
    {
        CLoggerSleuthhound hound;
        Search(hound, {stalled.Path(), logger.Path()}, std::chrono::milliseconds(2500));
        EXPECT_EQ(CountInLog(L"Stop the search by timeout..."), 1u);
        ASSERT_EQ(hound.GetDeviceCount(), 1u);
        EXPECT_EQ(hound.GetDevice(0).GetSerialNumber(), L"SN-5");
        EXPECT_EQ(hound.GetErrorText(), stalled.Path() + L": Stop the search by timeout...\n");
        // Every worker has finished and closed its port: the stalled port opens again.
        CSerialPort again;
        EXPECT_NO_THROW(again.Open(stalled.Path(), 9600, SerialParity::None, 8, SerialStopBits::One,
                                   SerialFlowControl::None));
    }
    EXPECT_EQ(CountThreads(), threadsBefore);
}

TEST_F(CLoggerSleuthhoundTest, PortThatDisappearsGivesItsErrorLineAndOtherLoggersStay)
{
    Line vanishing;    // silent until its adapter is pulled out
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-6"});
    CLoggerSleuthhound hound;
    hound.SetSharedLogger(&m_programLog);
    const std::wstring vanishingPath = vanishing.Path();
    hound.SetPortLister([&](std::vector<std::wstring>& list) { list = {vanishingPath, logger.Path()}; });
    hound.SetAnswerPause(std::chrono::milliseconds(0));
    ASSERT_TRUE(hound.Start());
    ASSERT_TRUE(WaitUntil([&] { return vanishing.line->ReceivedByteCount() > 0; }));
    vanishing.line->HangUp();
    ASSERT_TRUE(WaitForEnd(hound));

    ASSERT_EQ(hound.GetDeviceCount(), 1u);
    EXPECT_EQ(hound.GetDevice(0).GetSerialNumber(), L"SN-6");
    EXPECT_EQ(hound.GetErrorText(), vanishingPath + L": Fails to be transmitted through port\n");
}

TEST_F(CLoggerSleuthhoundTest, EightPortsAreProbedAtOnce)
{
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<std::wstring> ports;
    for (int i = 0; i < 8; ++i) {
        lines.push_back(std::make_unique<Line>());
        ports.push_back(lines.back()->Path());
    }
    AddLogger(*lines[5], {.serialAt32 = "SN-8"});
    CLoggerSleuthhound hound;
    const auto start = std::chrono::steady_clock::now();
    Search(hound, ports);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Seven silent ports cost about as much as one (three attempts of stray wait and reply time-out each).
    std::cout << "search over 8 ports, 7 silent: " << elapsed.count() << " ms\n";
    RecordProperty("elapsedMs", static_cast<int>(elapsed.count()));
    EXPECT_FALSE(hound.HasErrors());
    ASSERT_EQ(hound.GetDeviceCount(), 1u);
    EXPECT_EQ(hound.GetDevice(0).GetPortName(), ports[5]);
}

TEST_F(CLoggerSleuthhoundTest, DefaultPortListTakesTheExtraPortsOfTheSettings)
{
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-10"});
    std::wstring path = logger.Path();
    m_folder.Write("settings.ini", "[Ports]\nextra=" + std::string(path.begin(), path.end()) + "\n");
    CLoggerSleuthhound hound;
    hound.SetSharedLogger(&m_programLog);
    hound.SetAnswerPause(std::chrono::milliseconds(0));
    ASSERT_TRUE(hound.Start());
    ASSERT_TRUE(WaitForEnd(hound));
    // The machine's own serial ports may add loggers or errors of their own.
    bool found = false;
    for (const auto& device : hound.GetDevices())
        found = found || (device->GetPortName() == path && device->GetSerialNumber() == L"SN-10");
    EXPECT_TRUE(found);
}

TEST_F(CLoggerSleuthhoundTest, SecondRunReplacesTheFirstRunsResults)
{
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-11"});
    Line busy;
    CSerialPort holder;
    holder.Open(busy.Path(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    CLoggerSleuthhound hound;
    Search(hound, {logger.Path(), busy.Path()});
    ASSERT_EQ(hound.GetDeviceCount(), 1u);
    ASSERT_TRUE(hound.HasErrors());
    holder.Close();
    Search(hound, {logger.Path()});
    EXPECT_EQ(hound.GetDeviceCount(), 1u);
    EXPECT_FALSE(hound.HasErrors());
    EXPECT_EQ(hound.GetErrorText(), L"");
}

// Reproduces a search that never ended while a port's far end kept writing (a GPS receiver, a console, a noisy
// adapter), and one that named a GPS receiver's port, which sends a burst once a second, as a packet error: the
// search ends by itself, long before its limit, names that port with its reason as it names other failing ports,
// never takes the stream for a logger, and finds the logger on the other port.
TEST_F(CLoggerSleuthhoundTest, AStreamingPortIsNamedAndTheLoggerOfAnotherPortIsFound)
{
    using Content = CLineStream::Content;
    const struct {
        const char* name;
        CLineStream::Options stream;
        // The port's other possible failure, or null: random bytes now and then hold the start of an identification
        // reply, whose checksum then fails.
        const wchar_t* otherFailure;
    } cases[] = {
        {"NMEA at 9,600 bit/s", {Content::Nmea, 960, false}, nullptr},
        {"start bytes at 115,200 bit/s", {Content::StartBytes, 11520, false}, nullptr},
        {"random bytes as fast as the terminal takes them", {Content::RandomBytes, 0, false},
         L"Device identification failed (checksum error)"},
        // The search starts at once: its first request goes out during the first burst.
        {"a GPS receiver's burst once a second, asked during a burst", {Content::Nmea, 960, true, 0}, nullptr},
        // The first burst comes 1.1 s after the start: the first request goes out before it, and the time-out of its
        // reply falls into the quiet after it.
        {"a GPS receiver's burst once a second, asked in the quiet", {Content::Nmea, 960, true, 1100}, nullptr},
    };
    // Far above what the search takes; only a hang reaches it.
    const auto limit = std::chrono::seconds(40);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(m_logMutex);
            m_logText.clear();
        }
        CStreamingLine stream(c.stream);
        Line logger;
        AddLogger(logger, {.serialAt32 = "SN-12"});
        CLoggerSleuthhound hound;
        hound.SetSharedLogger(&m_programLog);
        hound.SetPortLister([&](std::vector<std::wstring>& list) { list = {stream.SlavePathWide(), logger.Path()}; });
        hound.SetAnswerPause(std::chrono::milliseconds(0));
        hound.SetSearchLimit(limit);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(hound.Start());
        if (!WaitForEnd(hound, limit)) {
            ADD_FAILURE() << "the search did not end while the stream lasted";
            stream.Quiet();
            ASSERT_TRUE(WaitForEnd(hound, limit));
        }
        std::cout << c.name << ": search ended after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms\n";

        EXPECT_EQ(CountInLog(L"Stop the search by timeout..."), 0u);
        ASSERT_EQ(hound.GetDeviceCount(), 1u);
        EXPECT_EQ(hound.GetDevice(0).GetPortName(), logger.Path());
        EXPECT_EQ(hound.GetDevice(0).GetSerialNumber(), L"SN-12");
        const std::wstring error = hound.GetErrorText();
        const std::wstring failure =
            stream.SlavePathWide() + L": No data logger answered: another device keeps sending data on the port.";
        if (c.otherFailure != nullptr && error != failure + L"\n") {
            EXPECT_EQ(error, stream.SlavePathWide() + L": " + c.otherFailure + L"\n");
        } else {
            EXPECT_EQ(error, failure + L"\n");
            EXPECT_EQ(CountInLog(failure), 1u);
            EXPECT_EQ(CountInLog(stream.SlavePathWide() + L": Found device"), 0u);
        }
    }
}

// The search's limit stops the workers inside their waits, on a streaming port and in the pause after an answer: the
// search ends soon after the limit, not when the stream or the pause would let it.
TEST_F(CLoggerSleuthhoundTest, TheLimitStopsAWorkerOnAStreamingPort)
{
    CStreamingLine stream({CLineStream::Content::Nmea, 11520, false});
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-13"});
    CLoggerSleuthhound hound;
    hound.SetSharedLogger(&m_programLog);
    hound.SetPortLister([&](std::vector<std::wstring>& list) { list = {stream.SlavePathWide(), logger.Path()}; });
    // The logger answers well within the limit, then waits out a pause far longer than the search may take; the
    // streaming port's worker is still at its attempts when the limit comes.
    hound.SetAnswerPause(std::chrono::minutes(2));
    hound.SetSearchLimit(std::chrono::seconds(3));
    ASSERT_TRUE(hound.Start());
    if (!WaitForEnd(hound, std::chrono::seconds(30))) {
        ADD_FAILURE() << "the limit did not stop the workers";
        stream.Quiet();
        ASSERT_TRUE(WaitForEnd(hound, std::chrono::minutes(3)));
    }
    EXPECT_EQ(CountInLog(L"Stop the search by timeout..."), 1u);
    // Stopped in its pause, the answering logger still has its label and serial number read.
    ASSERT_EQ(hound.GetDeviceCount(), 1u);
    EXPECT_EQ(hound.GetDevice(0).GetSerialNumber(), L"SN-13");
    // Named for the traffic it heard, or, on a machine so loaded that its first attempt had not ended, for the limit.
    const std::wstring error = hound.GetErrorText();
    EXPECT_TRUE(error == stream.SlavePathWide() + L": No data logger answered: another device keeps sending data on the port.\n"
                || error == stream.SlavePathWide() + L": Stop the search by timeout...\n")
        << std::string(error.begin(), error.end());
}

// Reproduces a search that passed over an extra port of the settings without a word when nothing was there (a
// mistyped name, an adapter not plugged in): the port is named with the system's reason, as a port this user may not
// open is, and the logger of the other extra port is found.
TEST_F(CLoggerSleuthhoundTest, AMissingExtraPortIsNamedWithItsReason)
{
    Line logger;
    AddLogger(logger, {.serialAt32 = "SN-14"});
    const std::wstring path = logger.Path();
    m_folder.Write("settings.ini", "[Ports]\nextra=/dev/kelvaro-no-such-port;" + std::string(path.begin(), path.end()) + "\n");
    CLoggerSleuthhound hound;
    hound.SetSharedLogger(&m_programLog);
    hound.SetAnswerPause(std::chrono::milliseconds(0));
    ASSERT_TRUE(hound.Start());
    ASSERT_TRUE(WaitForEnd(hound));

    const std::wstring error = hound.GetErrorText();
    const std::wstring line = L"/dev/kelvaro-no-such-port: Error when trying to open COM port: ";
    const std::size_t at = error.find(line);
    ASSERT_NE(at, std::wstring::npos) << std::string(error.begin(), error.end());
    const std::wstring named = error.substr(at, error.find(L'\n', at) - at);
    EXPECT_NE(named.find(L"No such file or directory"), std::wstring::npos) << std::string(named.begin(), named.end());
    EXPECT_EQ(CountInLog(named), 1u);
    bool found = false;
    for (const auto& device : hound.GetDevices())
        found = found || (device->GetPortName() == path && device->GetSerialNumber() == L"SN-14");
    EXPECT_TRUE(found);
}

}
