// The settings tasks against an emulated logger that keeps a settings image behind its marker.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CoProtocol.h"
#include "comm/DevDateTime.h"
#include "comm/ProtocolResult.h"
#include "devices/CDeviceProfile.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "foundation/ResourceStrings.h"
#include "testing/emulator/CEmuSettingsLogger.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

using namespace exchange_test;
using namespace settings_test;

namespace {

// Bus address of the single emulated logger; Start, MakeDevice and every WithLogger lookup use it.
constexpr std::uint8_t kAddress = 7;
// Base address the emulated logger reports in its marker; reads and writes land at offsets from
// it, e.g. the channel count at kBase + 4 and the certification data at kBase + 56.
constexpr std::uint32_t kBase = 0x0400;
constexpr std::uint32_t kRestore = CEmuSettingsLogger::kRestoreCommand;
constexpr std::uint32_t kBegin = CEmuSettingsLogger::kBeginWriteCommand;
constexpr std::uint32_t kApply = CEmuSettingsLogger::kApplyWriteCommand;
// Reply time-out each tool starts with. Tests compare the time-out left after a run with it, to
// see that longer waits for storing commands don't outlast the run.
constexpr std::uint32_t kUsualTimeoutMs = 300;

// Type codes passed to CExchangeTask, one per settings task.
enum Task : std::uint8_t {
    kRead = 10,
    kWrite = 11,
    kChannelCount = 12,
    kRestoreDefaults = 13,
    kCertification = 17,
};

// A memory request seen by the logger.
struct Access {
    std::uint8_t function;
    std::uint32_t address;
    std::uint8_t count;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of requests; the operator below lets
    // gtest print a failing one.
    bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& access)
{
    return out << "{0x" << std::hex << int(access.function) << ", 0x" << access.address << std::dec << ", "
               << int(access.count) << "}";
}

// Result text of an unanswered request; failure messages end with it when a queued fault silences
// a reply.
std::wstring NoResponse()
{
    return CoProtocol::GetResultText(ProtocolResult::RES_NO_RESPONSE);
}

// An image whose body is `bodyBytes` long: trailing bytes that no field covers.
Bytes WithBodySize(SettingsImage image, std::uint32_t bodyBytes)
{
    Bytes bytes = std::move(image.bytes);
    // New bytes get kGapByte so no field decodes them. Header 80 plus body 500 gives 580 bytes.
    bytes.resize(image.headerLength + bodyBytes, kGapByte);
    // The first 16 bits hold the whole length, header included, so 580 in that case.
    Put16(bytes, 0, static_cast<std::uint16_t>(bytes.size()));
    return bytes;
}

// Decodes a profile from an image as a profile file would give it: BaseAddress 0.
void LoadImage(CDeviceProfile& profile, std::uint8_t headerVersion, const Bytes& bytes)
{
    // The profile starts over, so nothing from an earlier read stays, and no marker is stored
    // here.
    profile.Reset();
    // The header version isn't in the image. A read takes it from the high nibble of the marker's
    // format byte (0x10 gives 1, 0x21 gives 2), so it is set by hand before parsing.
    profile.Header.Version = headerVersion;
    profile.Image.Write(bytes.data(), bytes.size());
    // An ASSERT in a void helper only returns from the helper, so the calling test goes on after a
    // parse failure.
    ASSERT_TRUE(profile.ParseHeader()) << profile.GetErrorText();
    ASSERT_TRUE(profile.ParseBody()) << profile.GetErrorText();
}

// Fixture owning the program folder, the fake UI, the emulated line and the detected device. Start
// must run first, since line and device are null until then and every other helper uses them.
class SettingsTaskTest : public ::testing::Test
{
public:
    // A fresh line with one settings logger holding `image` at kBase.
    void Start(const Bytes& image, std::uint8_t formatByte)
    {
        // The device is dropped before the new line replaces the old one, then rebuilt on the new
        // line's path.
        device.reset();
        line = std::make_unique<EmulatedLine>();
        line->emulator.AddDevice(std::make_unique<CEmuSettingsLogger>(
            kAddress, Identity("EMULOGGER", "1.00", 1), 0, kBase, formatByte, image));
        device = MakeDevice(line->Path(), kAddress);
        device->SetSerialNumber(L"SN-5");
        // original keeps the image as loaded. It is the reference for checking that refused,
        // failed or command-only tasks leave the logger as it was.
        original = image;
        // Log lines written before this point are skipped by Logged.
        logStart = ui.application.ProgramLogLines().size();
    }

    CDeviceProfile& Profile() { return *device->GetProfile(); }

    // Runs the tasks in one tool; the bus's reply time-out after the run goes to timeoutAfterMs.
    std::vector<std::unique_ptr<CExchangeTask>> RunAll(std::initializer_list<std::uint8_t> types)
    {
        // The tasks live in this vector, outside the tool, which gets only references. Returning
        // the vector keeps them alive for the checks after RunModal.
        std::vector<std::unique_ptr<CExchangeTask>> tasks;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // Each run starts from the usual time-out, so timeoutAfterMs shows only what this run left
        // behind.
        tool.GetBus().SetReplyTimeout(kUsualTimeoutMs);
        for (const std::uint8_t type : types) {
            tasks.push_back(std::make_unique<CExchangeTask>(device.get(), type, false));
            tool.AddTask(*tasks.back());
        }
        tool.RunModal();
        timeoutAfterMs = tool.GetBus().GetReplyTimeout();
        return tasks;
    }

    // A one-task run; the task is moved out of the single-element vector.
    std::unique_ptr<CExchangeTask> Run(std::uint8_t type) { return std::move(RunAll({type}).front()); }

    template <typename F>
    decltype(auto) WithLogger(F&& f)
    {
        // The cast holds because Start puts a CEmuSettingsLogger at kAddress. decltype(auto)
        // passes f's result back as is, by value or reference.
        return line->emulator.WithDevice(kAddress,
                                         [&](CEmuLogger& logger) { return f(static_cast<CEmuSettingsLogger&>(logger)); });
    }

    Bytes Image()
    {
        return WithLogger([](CEmuSettingsLogger& logger) { return logger.Image(); });
    }
    std::vector<CEmuSettingsLogger::Write> Writes()
    {
        return WithLogger([](CEmuSettingsLogger& logger) { return logger.Writes(); });
    }
    // Memory requests after the identification, in order.
    std::vector<Access> Accesses()
    {
        return WithLogger([](CEmuSettingsLogger& logger) {
            std::vector<Access> accesses;
            for (const CEmuFrame& frame : logger.Requests()) {
                // Frames of function 0x20 are dropped; every other frame, read or write, is kept
                // in arrival order.
                if (frame.function != 0x20)
                    accesses.push_back({frame.function, frame.memAddress, frame.count});
            }
            return accesses;
        });
    }
    // Counts the requests the emulator has taken on this line. Tests compare it before and after a
    // run to show nothing was sent.
    std::size_t RequestCount() { return line->emulator.RequestCount(); }

    Bytes ProfileImage()
    {
        CMemFile& image = Profile().Image;
        Bytes bytes(static_cast<std::size_t>(image.GetLength()));
        // Writing leaves the file position at the end, so it is rewound before the read.
        image.SeekToBegin();
        image.Read(bytes.data(), bytes.size());
        return bytes;
    }

    // Program-log lines at `level` ("INFO", "ERROR") with the text since the last Start (a new line may reuse a
    // terminal's path).
    std::size_t Logged(const std::wstring& level, const std::wstring& text)
    {
        const std::vector<std::wstring> lines = ui.application.ProgramLogLines();
        // The pattern is "LEVEL: path: text", so a line counts only if it names this line's path.
        const std::wstring part = level + L": " + line->Path() + L": " + text;
        // count_if counts repeats, which lets tests check that a message appears exactly once.
        return static_cast<std::size_t>(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(logStart),
                                                      lines.end(), [&](const std::wstring& logged) {
                                                          return logged.find(part) != std::wstring::npos;
                                                      }));
    }

    // Reads the settings into the profile; the test stops when that fails.
    void ReadFirst()
    {
        const auto task = Run(kRead);
        ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    }

    ProgramFolder folder;
    CFakeUserInterface ui;
    std::unique_ptr<EmulatedLine> line;
    // The device the tasks target; Profile() and ProfileImage() read its profile.
    std::unique_ptr<CDetectedDevice> device;
    Bytes original;
    std::size_t logStart = 0;
    // Bus reply time-out read back after the most recent RunAll.
    std::uint32_t timeoutAfterMs = 0;
};

TEST_F(SettingsTaskTest, ReadTakesMarkerHeaderAndBodyInChunksAtConsecutiveAddresses)
{
    // Header 80 plus body 500 gives 580 bytes. Format byte 0x10 is header version 1 with low
    // nibble 0, so image reads use function 0x12.
    const Bytes image = WithBodySize(BuildImage(1, 1, 2), 500);
    Start(image, 0x10);

    const auto task = Run(kRead);

    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    // The marker is 5 bytes at 48 and the header 80 bytes at kBase. The 500-byte body goes as 245
    // + 245 + 10, each chunk starting where the last ended (offsets 80, 325, 570), which ends at
    // 580, the ImageSize checked below.
    const std::vector<Access> expected = {{0x12, 48, 5},
                                          {0x12, kBase, 80},
                                          {0x12, kBase + 80, 245},
                                          {0x12, kBase + 325, 245},
                                          {0x12, kBase + 570, 10}};
    EXPECT_EQ(expected, Accesses());
    // Both the base address and the format byte come from the 5-byte marker read at 48.
    EXPECT_EQ(kBase, Profile().BaseAddress);
    EXPECT_EQ(0x10, Profile().FormatByte);
    EXPECT_EQ(580u, Profile().Header.ImageSize);
    EXPECT_EQ(2u, Profile().Body.Channels.size());
    EXPECT_EQ(120, Profile().Body.Period);
    EXPECT_EQ(image, ProfileImage());
    EXPECT_EQ(1u, Logged(L"INFO", L"Reading the settings form the data logger #SN-5..."));
    EXPECT_EQ(1u, Logged(L"INFO", L"Parsing the header of the settings..."));
    EXPECT_EQ(1u, Logged(L"INFO", L"Parsing the body of the settings..."));
    EXPECT_EQ(1u, Logged(L"INFO", L"Reading of the settings completed successfully"));
}

TEST_F(SettingsTaskTest, FormatLowNibbleOneMovesImageTransfersToFunctions42And43ButNotCommands)
{
    // Format 0x11 is header version 1 with low nibble 1.
    Start(BuildImage(1, 1, 2).bytes, 0x11);

    // All five task types run in one tool, so the command writes of each appear in run order.
    const auto tasks = RunAll({kRead, kWrite, kChannelCount, kCertification, kRestoreDefaults});

    for (const auto& task : tasks)
        EXPECT_EQ(CExchangeTask::kResultSuccess, task->m_result) << int(task->m_taskType) << task->GetErrorText();
    bool read42 = false;
    bool write43 = false;
    for (const Access& access : Accesses()) {
        SCOPED_TRACE(testing::PrintToString(access));
        // The marker read at 48 and writes at 0xFF000000 and above keep functions 0x12 and 0x13.
        // Only the image transfers move to 0x42 and 0x43.
        if (access.address == 48)
            EXPECT_EQ(0x12, access.function);
        else if (access.address >= 0xFF000000)
            EXPECT_EQ(0x13, access.function);
        else
            EXPECT_TRUE(access.function == 0x42 || access.function == 0x43);
        // Both flags must end true, so the loop cannot pass by seeing no image transfer at all.
        read42 |= access.function == 0x42;
        write43 |= access.function == 0x43;
    }
    EXPECT_TRUE(read42);
    EXPECT_TRUE(write43);
    // The write and the channel count each bracket their data with begin and apply. The
    // certification sends no command, and the restore sends kRestore alone.
    const std::vector<std::uint32_t> commands = {kBegin, kApply, kBegin, kApply, kRestore};
    std::vector<std::uint32_t> seen;
    for (const auto& write : Writes()) {
        if (write.address >= 0xFF000000)
            seen.push_back(write.address);
    }
    EXPECT_EQ(commands, seen);
}

TEST_F(SettingsTaskTest, ReadFailuresEndWithTheirText)
{
    struct Case {
        const char* name;
        std::uint32_t markerBase;
        std::uint8_t markerFormat;
        std::function<void(Bytes&)> change;
        std::vector<CEmuFault> faults;
        std::wstring error;
        // Memory requests made up to the failure, the failed one included.
        std::size_t accesses;
    };
    // silentAt(n) lets n replies through and silences the next. Reply 0 is the identification, so
    // 1 silences the marker, 2 the header and 3 the first body chunk.
    const auto silentAt = [](std::size_t reply) {
        std::vector<CEmuFault> faults(reply);
        faults.push_back(CEmuFault::Silence());
        return faults;
    };
    // The changes set byte 2, the body version; clear bytes 3 and 4 for "no channel blocks"; or
    // set a length of 79, below the 80-byte header. The rejected base 4278124545 is one above the
    // limit in the message.
    const std::vector<Case> cases = {
        {"header version 2", kBase, 0x21, nullptr, {}, L"Header version of the settings: 2 is not supported", 1},
        {"base address next to the command addresses", 0xFEFF0001, 0x10, nullptr, {},
         L"The data logger reports its settings at address 4278124545, above the highest address that leaves room "
         L"for them (4278124544)",
         1},
        {"body version 4", kBase, 0x10, [](Bytes& b) { b[2] = 4; }, {},
         L"Body version of the settings: 4 is not supported", 2},
        {"image shorter than its header", kBase, 0x10, [](Bytes& b) { Put16(b, 0, 79); }, {},
         L"Error while parsing the header of the settings", 2},
        {"no channel blocks", kBase, 0x10, [](Bytes& b) { b[3] = b[4] = 0; }, {},
         L"Error while parsing the body of the settings", 4},
        {"marker unanswered", kBase, 0x10, nullptr, silentAt(1),
         L"Error while reading the marker of settings: " + NoResponse(), 1},
        {"header unanswered", kBase, 0x10, nullptr, silentAt(2),
         L"Error while reading the settings header: " + NoResponse(), 2},
        {"body unanswered", kBase, 0x10, nullptr, silentAt(3),
         L"Error while reading the body of the settings: " + NoResponse(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = BuildImage(1, 1, 2).bytes;
        if (c.change)
            c.change(image);
        Start(image, 0x10);
        // This overrides the marker Start gave the logger, so base and format come from the case.
        WithLogger([&](CEmuSettingsLogger& logger) { logger.SetMarker(c.markerBase, c.markerFormat); });
        for (const CEmuFault& fault : c.faults)
            line->emulator.QueueFault(fault);

        const auto task = Run(kRead);

        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        EXPECT_EQ(c.accesses, Accesses().size());
        EXPECT_EQ(1u, Logged(L"ERROR", c.error));
        if (c.faults.empty()) {
            // The marker is stored before anything is refused.
            EXPECT_EQ(c.markerBase, Profile().BaseAddress);
            EXPECT_EQ(c.markerFormat, Profile().FormatByte);
        }
    }
}

TEST_F(SettingsTaskTest, WriteAfterReadSendsTheBodyAndOnlyTheEditedFieldChanges)
{
    struct Case {
        std::uint8_t headerVersion;
        std::uint8_t bodyVersion;
        int channels;
        // Header v1 is 80 bytes and v0 is 76. Body v0 has no descriptor table; other versions add
        // 16 bytes per channel, e.g. 4 channels give 80 + 64 = 144.
        std::uint32_t firstOffset;    // header, plus the descriptor table unless body version 0
    };
    for (const Case& c : {Case{1, 1, 4, 80 + 64}, Case{0, 0, 2, 76}, Case{1, 3, 3, 80 + 48}, Case{0, 2, 1, 76 + 16}}) {
        SCOPED_TRACE(testing::Message() << "header v" << int(c.headerVersion) << ", body v" << int(c.bodyVersion));
        const SettingsImage built = BuildImage(c.headerVersion, c.bodyVersion, c.channels);
        // The header version goes in the high nibble with low nibble 0, so transfers use 0x12 and
        // 0x13.
        Start(built.bytes, static_cast<std::uint8_t>(c.headerVersion << 4));
        ReadFirst();
        // The period sits at commonAt, so the write has one field that differs from the logger's
        // image.
        Profile().Body.Period = 0x0BCD;

        const auto task = Run(kWrite);

        ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        Bytes expected = built.bytes;
        Put16(expected, built.commonAt, 0x0BCD);
        const std::vector<CEmuSettingsLogger::Write> writes = Writes();
        // At least begin, one body chunk and apply.
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(kBegin, writes.front().address);
        EXPECT_EQ(kApply, writes.back().address);
        Bytes sent;
        // Chunks start at kBase + firstOffset and follow each other with no hole or overlap.
        // Header and descriptor table are not sent.
        std::uint32_t next = kBase + c.firstOffset;
        for (std::size_t i = 1; i + 1 < writes.size(); ++i) {
            EXPECT_EQ(0x13, writes[i].function);
            EXPECT_EQ(next, writes[i].address);
            EXPECT_LE(writes[i].bytes.size(), 245u);
            next += static_cast<std::uint32_t>(writes[i].bytes.size());
            sent.insert(sent.end(), writes[i].bytes.begin(), writes[i].bytes.end());
        }
        // Bytes that no field covers (the gaps) go back with the logger's own values.
        EXPECT_EQ(Bytes(expected.begin() + c.firstOffset, expected.end()), sent);
        EXPECT_EQ(expected, Image());
        // The task worked on a copy: the profile keeps the image it read.
        EXPECT_EQ(built.bytes, ProfileImage());
        EXPECT_EQ(1u, Logged(L"INFO", L"Writing the settings to the data logger #SN-5..."));
        EXPECT_EQ(1u, Logged(L"INFO", L"Writing the settings completed successfully"));

        // A second read shows the logger kept the new period.
        ReadFirst();
        EXPECT_EQ(expected, ProfileImage());
    }
}

TEST_F(SettingsTaskTest, ProfileFromAFileIsWrittenOverTheLoggersOwnImage)
{
    const SettingsImage logger = BuildImage(1, 2, 3);
    Start(logger.bytes, 0x10);
    // Gap bytes in the file get 0x11, so the test can tell whose gap values were written.
    Bytes file = logger.bytes;
    for (const std::uint32_t gap : logger.gaps)
        file[gap] = 0x11;
    // LoadImage stores no marker, so the write starts by reading the logger's marker, header and
    // first body chunk.
    LoadImage(Profile(), 1, file);
    Profile().Body.Period = 0x0BCD;

    const auto task = Run(kWrite);

    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    const std::vector<Access> reads = {{0x12, 48, 5}, {0x12, kBase, 80}, {0x12, kBase + 80, 245}};
    const std::vector<Access> accesses = Accesses();
    ASSERT_GE(accesses.size(), reads.size());
    EXPECT_EQ(reads, std::vector<Access>(accesses.begin(), accesses.begin() + 3));
    Bytes expected = logger.bytes;
    Put16(expected, logger.commonAt, 0x0BCD);
    // The gaps keep the logger's values, not the 0x11 from the file.
    EXPECT_EQ(expected, Image());
    const std::vector<CEmuSettingsLogger::Write> writes = Writes();
    ASSERT_GE(writes.size(), 3u);
    // writes[0] is begin. The first chunk starts past the 80-byte header and three 16-byte
    // descriptors, at offset 128.
    EXPECT_EQ(kBase + 80 + 48, writes[1].address);
    EXPECT_EQ(Bytes(expected.begin() + 80 + 48, expected.begin() + 80 + 48 + 245), writes[1].bytes);
}

TEST_F(SettingsTaskTest, ProfileThatDoesNotMatchTheLoggersLayoutIsRefusedWithNothingWritten)
{
    const SettingsImage logger = BuildImage(1, 1, 3);
    // Swaps one 32-bit field between the first two 16-byte descriptors after the 80-byte header.
    // Field 4 moves processing block offsets and field 8 sensor block offsets, as the expected
    // messages show.
    const auto swapped = [&](std::size_t field) {
        Bytes b = logger.bytes;
        const std::size_t first = 80 + field;
        const std::size_t second = 80 + 16 + field;
        const std::uint32_t a = Get32(b, first);
        Put32(b, first, Get32(b, second));
        Put32(b, second, a);
        return b;
    };
    Bytes otherCount = logger.bytes;
    // Byte 4 holds the channel count, the byte the channel-count task writes at kBase + 4.
    otherCount[4] = 3;
    Bytes larger = logger.bytes;
    // Four zero bytes are added and the length word updated, so only the size differs.
    larger.resize(larger.size() + 4, 0);
    Put16(larger, 0, static_cast<std::uint16_t>(larger.size()));
    struct Case {
        const char* name;
        std::uint8_t headerVersion;
        Bytes file;
        std::wstring error;
    };
    const std::vector<Case> cases = {
        {"two channel blocks against three", 1, BuildImage(1, 1, 2).bytes,
         L"Number of channels in the data logger and profile does not match"},
        {"other channel count", 1, otherCount, L"Number of channels in the data logger and profile does not match"},
        {"header version 0", 0, BuildImage(0, 1, 3).bytes,
         L"The profile was not read from this data logger: its header version 0 differs from the data logger's 1"},
        {"body version 2", 1, BuildImage(1, 2, 3).bytes,
         L"The profile was not read from this data logger: its body version 2 differs from the data logger's 1"},
        {"larger image", 1, larger,
         L"The profile was not read from this data logger: its settings image of " +
             std::to_wstring(larger.size()) + L" bytes differs from the data logger's " +
             std::to_wstring(logger.bytes.size()) + L" bytes"},
        {"processing blocks swapped", 1, swapped(4),
         L"The profile was not read from this data logger: the processing block of channel 0 lies at offset " +
             std::to_wstring(logger.processingAt[1]) + L", in the data logger at " +
             std::to_wstring(logger.processingAt[0])},
        {"sensor blocks swapped", 1, swapped(8),
         L"The profile was not read from this data logger: the sensor block of channel 0 lies at offset " +
             std::to_wstring(logger.sensorAt[1]) + L", in the data logger at " + std::to_wstring(logger.sensorAt[0])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(logger.bytes, 0x10);
        // The version is given per case, so "header version 0" is compared against the logger's 1
        // from format 0x10.
        LoadImage(Profile(), c.headerVersion, c.file);
        const CDeviceProfileHeader before = Profile().Header;

        const auto task = Run(kWrite);

        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        // The refusal comes before begin: nothing is written, the logger image stays, and the
        // profile keeps BaseAddress 0 and its own image size.
        EXPECT_TRUE(Writes().empty());
        EXPECT_EQ(logger.bytes, Image());
        EXPECT_EQ(0u, Profile().BaseAddress);
        EXPECT_EQ(before.ImageSize, Profile().Header.ImageSize);
    }
}

TEST_F(SettingsTaskTest, FailedWriteLeavesTheLoggersSettingsAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<void(SettingsTaskTest&)> arrange;
        std::wstring error;
        bool imageWritten;
    };
    // imageWritten says whether any write below 0xFF000000, an image chunk rather than a command,
    // went out before the failure.
    const std::vector<Case> cases = {
        {"second body chunk unanswered",
         [](SettingsTaskTest& t) {
             // Identification, begin, first chunk, second chunk.
             for (int i = 0; i < 3; ++i)
                 t.line->emulator.QueueFault({});
             t.line->emulator.QueueFault(CEmuFault::Silence());
         },
         L"Error while writing the body of settings: " + NoResponse(), true},
        {"begin unconfirmed",
         [](SettingsTaskTest& t) {
             t.WithLogger([](CEmuSettingsLogger& logger) { logger.Commands().SetSilent(kBegin); });
         },
         L"Command of beginning writing settings is not confirmed: " + NoResponse(), false},
        {"apply unconfirmed",
         [](SettingsTaskTest& t) {
             t.WithLogger([](CEmuSettingsLogger& logger) { logger.Commands().SetSilent(kApply); });
         },
         L"Command of applying the written settings is not confirmed: " + NoResponse(), true},
        {"no channel in use", [](SettingsTaskTest& t) { t.Profile().Body.ChannelCount = 0; },
         L"Error when packing settings", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(BuildImage(1, 1, 4).bytes, 0x10);
        ReadFirst();
        Profile().Body.Period = 0x0BCD;
        c.arrange(*this);

        const auto task = Run(kWrite);

        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        // The emulated image stays the original in every case, whether chunks were sent or not.
        EXPECT_EQ(original, Image());
        const auto writes = Writes();
        const bool imageWritten = std::any_of(writes.begin(), writes.end(),
                                              [](const auto& write) { return write.address < 0xFF000000; });
        EXPECT_EQ(c.imageWritten, imageWritten);
    }
    // The chunk failure: no apply was sent, and the task says the settings stay.
    Start(BuildImage(1, 1, 4).bytes, 0x10);
    ReadFirst();
    // The same chunk failure as the first case: three normal replies, then silence.
    for (int i = 0; i < 3; ++i)
        line->emulator.QueueFault({});
    line->emulator.QueueFault(CEmuFault::Silence());
    Run(kWrite);
    const auto writes = Writes();
    EXPECT_TRUE(std::none_of(writes.begin(), writes.end(), [](const auto& write) { return write.address == kApply; }));
    EXPECT_EQ(1u, Logged(L"ERROR", L"The written part was not applied: the data logger keeps its previous settings"));
}

TEST_F(SettingsTaskTest, ChannelCountIsWrittenAloneBetweenBeginAndApply)
{
    Start(BuildImage(1, 1, 3).bytes, 0x10);
    ReadFirst();
    // 3 fits the three channel blocks of this image.
    Profile().Header.ChannelCount = 3;

    const auto task = Run(kChannelCount);

    ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
    const auto writes = Writes();
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(kBegin, writes[0].address);
    EXPECT_EQ(0x13, writes[1].function);
    // One byte at offset 4, sent with function 0x13 because the format's low nibble is 0.
    EXPECT_EQ(kBase + 4, writes[1].address);
    EXPECT_EQ(Bytes{3}, writes[1].bytes);
    EXPECT_EQ(kApply, writes[2].address);
    Bytes expected = original;
    expected[4] = 3;
    EXPECT_EQ(expected, Image());
    // The task writes from a copy; the profile image keeps the count read earlier.
    EXPECT_EQ(original, ProfileImage());
    EXPECT_EQ(1u, Logged(L"INFO", L"Data Logger #SN-5. Writing the number of channels: 3..."));
    EXPECT_EQ(1u, Logged(L"INFO", L"Recording the number of channels completed successfully"));
}

TEST_F(SettingsTaskTest, ChannelCountAndCertificationRefuseBeforeAnyTransfer)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        std::function<void(CDeviceProfile&)> change;
        std::wstring error;
    };
    // Each case breaks one precondition. RequestCount staying put shows the check runs before even
    // the identification.
    const std::vector<Case> cases = {
        {"three channels, two blocks", kChannelCount, [](CDeviceProfile& p) { p.Header.ChannelCount = 3; },
         L"The number of channeds should not be more than the maximum possible (2)"},
        {"no channels", kChannelCount, [](CDeviceProfile& p) { p.Header.ChannelCount = 0; },
         L"The number of channels should be greater than 0"},
        {"count before a read", kChannelCount, [](CDeviceProfile& p) { p.BaseAddress = 0; },
         L"To record the number of channels you must first read the settings"},
        {"count with header version 2", kChannelCount, [](CDeviceProfile& p) { p.Header.Version = 2; },
         L"Header version of the settings: 2 is not supported"},
        {"13-character number", kCertification, [](CDeviceProfile& p) { p.SetCertificateNumber(L"ABCDEFGHIJKLM"); },
         L"The length of the protocol number exceeds the maximum (12 characters)"},
        {"number with header version 2", kCertification,
         [](CDeviceProfile& p) {
             // With header version 2 the length limit is 0, so a one-character number fails the
             // length check. The empty number in the next case gets past it to the version check.
             p.Header.Version = 2;
             p.SetCertificateNumber(L"A");
         },
         L"The length of the protocol number exceeds the maximum (0 characters)"},
        {"empty number with header version 2", kCertification, [](CDeviceProfile& p) { p.Header.Version = 2; },
         L"Header version of the settings: 2 is not supported"},
        {"certification before a read", kCertification, [](CDeviceProfile& p) { p.BaseAddress = 0; },
         L"To write data about certification protocol, you must first read the settings"},
        {"number outside the code page", kCertification,
         [](CDeviceProfile& p) { p.SetCertificateNumber(L"N\u2713"); },
         L"Error converting a string from unicode to multibyte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(BuildImage(1, 1, 2).bytes, 0x10);
        ReadFirst();
        // Cases start from an empty certificate number, so only their own change matters.
        Profile().SetCertificateNumber(L"");
        c.change(Profile());
        const std::size_t before = RequestCount();

        const auto task = Run(c.type);

        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(c.error, task->GetErrorText());
        EXPECT_EQ(before, RequestCount());
    }
}

TEST_F(SettingsTaskTest, CertificationWritesDateAndZeroPaddedNumberInOneRequest)
{
    // A 12-character number fills the field; the 4-character one checks the zero padding.
    for (const std::wstring number : {L"ABCDEFGHIJ12", L"AB-7"}) {
        SCOPED_TRACE(testing::PrintToString(number));
        // Header version 0 with format 0x00.
        Start(BuildImage(0, 1, 2).bytes, 0x00);
        ReadFirst();
        Profile().SetCertificateNumber(number);
        Profile().Header.CertificateValidUntil = 1767225600;

        const auto task = Run(kCertification);

        ASSERT_EQ(CExchangeTask::kResultSuccess, task->m_result) << task->GetErrorText();
        // 18 bytes: 16-bit day at 0, 32-bit half-seconds at 2, then the number from 6 to 17, with
        // unused bytes left zero.
        Bytes data(18, 0);
        const DevDateTime until = LocalTimeToDevDateTime(1767225600);
        Put16(data, 0, until.day);
        Put32(data, 2, until.halfSeconds);
        // Each wide character becomes one byte, enough for these ASCII numbers.
        std::copy(number.begin(), number.end(), data.begin() + 6);
        const auto writes = Writes();
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(0x13, writes[0].function);
        // One write at offset 56, with no begin or apply around it.
        EXPECT_EQ(kBase + 56, writes[0].address);
        EXPECT_EQ(data, writes[0].bytes);
        Bytes expected = original;
        std::copy(data.begin(), data.end(), expected.begin() + 56);
        EXPECT_EQ(expected, Image());
        EXPECT_EQ(original, ProfileImage());
        EXPECT_EQ(1u, Logged(L"INFO", L"Data Logger #SN-5. Writing information about certification protocol: "
                                      + Profile().GetCertificationText() + L"..."));
        EXPECT_EQ(1u, Logged(L"INFO", L"Information about certification protocol written successfully"));
    }
}

TEST_F(SettingsTaskTest, StoringCommandsWaitLongerAndTheTimeoutComesBackOnEveryPath)
{
    using std::chrono::milliseconds;
    Start(BuildImage(1, 1, 2).bytes, 0x10);
    ReadFirst();
    // 2 equals the image's count, so Image() can still equal original after both runs.
    Profile().Header.ChannelCount = 2;
    WithLogger([](CEmuSettingsLogger& logger) {
        // 1000 ms is beyond the usual 300 ms, so success shows these tasks wait longer for their
        // storing command.
        logger.SetCommandDelay(kApply, milliseconds(1000));
        logger.SetCommandDelay(kRestore, milliseconds(1000));
    });

    // Answers slower than the usual time-out still come in time for the channel count and the restore.
    const auto count = Run(kChannelCount);
    EXPECT_EQ(CExchangeTask::kResultSuccess, count->m_result) << count->GetErrorText();
    EXPECT_EQ(kUsualTimeoutMs, timeoutAfterMs);
    const auto restore = Run(kRestoreDefaults);
    EXPECT_EQ(CExchangeTask::kResultSuccess, restore->m_result) << restore->GetErrorText();
    EXPECT_EQ(kUsualTimeoutMs, timeoutAfterMs);
    EXPECT_EQ(original, Image());
    EXPECT_EQ(1u, Logged(L"INFO", L"Restoring the default settings for data logger #SN-5..."));
    EXPECT_EQ(1u, Logged(L"INFO", L"Default settings restored successfully"));
    const auto writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(kRestore, writes.back().address);
    EXPECT_EQ(0x13, writes.back().function);
    // The restore command carries a single zero byte.
    EXPECT_EQ(Bytes{0}, writes.back().bytes);

    // Failed commands put the time-out back as well.
    WithLogger([](CEmuSettingsLogger& logger) {
        logger.SetCommandDelay(kApply, milliseconds(0));
        logger.SetCommandDelay(kRestore, milliseconds(0));
    });
    // Replies before the storing command: identification, and for the count the begin and the count.
    for (const auto& [type, before] : {std::pair{kChannelCount, 3}, std::pair{kRestoreDefaults, 1}}) {
        for (int i = 0; i < before; ++i)
            line->emulator.QueueFault({});
        line->emulator.QueueFault(CEmuFault::CorruptChecksum());
        const auto failed = Run(type);
        EXPECT_EQ(CExchangeTask::kResultFailed, failed->m_result);
        EXPECT_NE(std::wstring::npos, failed->GetErrorText().find(L"is not confirmed")) << failed->GetErrorText();
        EXPECT_EQ(kUsualTimeoutMs, timeoutAfterMs);
    }
}

TEST_F(SettingsTaskTest, SettingsWriteWaitsForTheApplyOnlyTheUsualTime)
{
    Start(BuildImage(1, 1, 2).bytes, 0x10);
    ReadFirst();
    Profile().Body.Period = 0x0BCD;
    // The same delay as in the test above. The settings write keeps the usual time-out for apply,
    // so here it fails.
    WithLogger([](CEmuSettingsLogger& logger) { logger.SetCommandDelay(kApply, std::chrono::milliseconds(1000)); });

    const auto task = Run(kWrite);

    EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
    EXPECT_EQ(L"Command of applying the written settings is not confirmed: " + NoResponse(), task->GetErrorText());
    EXPECT_EQ(kUsualTimeoutMs, timeoutAfterMs);
}

TEST_F(SettingsTaskTest, LoggerWithoutSettingsImageIsRefused)
{
    Start(BuildImage(1, 1, 2).bytes, 0x10);
    // The device is replaced by one of model kKX5ModelName on the same line. The emulated logger
    // stays, yet no task reaches it.
    device = MakeDevice(line->Path(), kAddress, kKX5ModelName, L"1.00", 0);
    device->SetSerialNumber(L"SN-5");
    for (const std::uint8_t type : {kRead, kWrite, kChannelCount, kCertification}) {
        const auto task = Run(type);
        EXPECT_EQ(CExchangeTask::kResultFailed, task->m_result);
        EXPECT_EQ(L"The data logger #SN-5 keeps no settings image", task->GetErrorText());
    }
    // No request at all, not even the identification.
    EXPECT_EQ(0u, RequestCount());
}

}  // namespace
