// The identity, serial-number, label and address tasks against emulated loggers over pseudo-terminals.
#include "devices/CDeviceExchangeTool.h"

#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CharacterSetConvertTool.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bus address of the single logger most tests put on the line; the address-change tests use other
// addresses.
constexpr std::uint8_t kAddress = 5;

// Fixture with a program folder, a fake user interface whose program log the tools write to, and
// one emulated line; each test adds its loggers to that line and then checks what they received
// and what was logged.
class IdentityTaskTest : public ::testing::Test
{
protected:
    // Runs the tasks of these types, in order, on the logger on one fresh tool.
    std::vector<std::unique_ptr<CExchangeTask>> Run(CDetectedDevice& device, std::initializer_list<std::uint8_t> types,
                                                    const CDevMap* map = nullptr)
    {
        // Each task sits behind its own pointer, so its address stays put while the vector grows
        // during AddTask, and the tasks outlive the tool so their m_result and error text can be
        // checked.
        std::vector<std::unique_ptr<CExchangeTask>> tasks;
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // The label and address tests pass the logger's map here; the serial-number tests run
        // without one.
        if (map != nullptr)
            tool.GetDevMapper().AddDevMap(*map);
        // Bounds how long an unanswered request waits before the task reports no response, which
        // the silence tests rely on.
        tool.GetBus().SetReplyTimeout(200);
        for (std::uint8_t type : types) {
            tasks.push_back(std::make_unique<CExchangeTask>(&device, type, false));
            tool.AddTask(*tasks.back());
        }
        // Returns only after the tasks have run, so their results are already set when the vector
        // is handed back.
        tool.RunModal();
        return tasks;
    }

    // Requests the logger at the address handled with that function.
    std::vector<CEmuFrame> Requests(std::uint8_t address, std::uint8_t function)
    {
        // WithDevice runs the lambda on the logger at that address and throws
        // std::invalid_argument when none is there, which the address-change tests rely on.
        return line.emulator.WithDevice(address, [function](CEmuLogger& logger) {
            std::vector<CEmuFrame> found;
            // The logger keeps every request frame it received, including those whose reply a
            // fault withheld.
            for (const CEmuFrame& frame : logger.Requests())
                if (frame.function == function)
                    found.push_back(frame);
            return found;
        });
    }

    // Reads count bytes from the logger memory area chosen by the function code, starting at the
    // given address; the serial tests read area 0x12 and the label tests area 0x02.
    Bytes Memory(std::uint8_t address, std::uint8_t function, std::uint32_t at, std::size_t count)
    {
        return line.emulator.WithDevice(address, [&](CEmuLogger& logger) {
            Bytes bytes;
            logger.Memory(function).Read(at, count, bytes);
            return bytes;
        });
    }

    // Presets logger memory before a task runs, so that a read finds a chosen block or a write can
    // be seen to replace old bytes.
    void SetMemory(std::uint8_t address, std::uint8_t function, std::uint32_t at, const Bytes& bytes)
    {
        line.emulator.WithDevice(address, [&](CEmuLogger& logger) { logger.Memory(function).Write(at, bytes); });
    }

    // Declared first, so destroyed last; it holds the program folder where maps given to a tool
    // are cached.
    ProgramFolder folder;
    CFakeUserInterface ui;
    // One pseudo-terminal line with its emulator; Path() names the port as it appears at the start
    // of each log line the tests count.
    EmulatedLine line;
};

// The identity block the logger keeps for a serial number, as written by the serial-number task.
Bytes Block(const std::string& serial, std::uint8_t crcHigh, std::uint8_t crcLow)
{
    // The text takes bytes 0 to 13 and the rest before the checksum stays zero; bytes 14 and 15
    // hold the checksum, high byte first.
    Bytes block(16, 0);
    std::copy(serial.begin(), serial.end(), block.begin());
    block[14] = crcHigh;
    block[15] = crcLow;
    return block;
}

}

TEST_F(IdentityTaskTest, SerialNumberBlockCarriesItsChecksumHighByteFirst)
{
    // The logger speaks protocol 4, so the whole 16-byte block goes out in one request, as the
    // next test's cases show.
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 4), 0);
    auto device = MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 4);
    // The number the serial task writes is taken from the detected device.
    device->SetSerialNumber(L"AB12");

    auto tasks = Run(*device, {2});

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    // 'A', 'B', '1', '2' as ASCII, ten zero bytes, then the checksum the task computed with its
    // high byte at offset 14.
    const Bytes expected{0x41, 0x42, 0x31, 0x32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF9, 0x5A};
    // For this model the block sits at address 32 of memory area 0x12.
    EXPECT_EQ(expected, Memory(kAddress, 0x12, 32, 16));
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Serial number is successfully written"));
}

TEST_F(IdentityTaskTest, SerialNumberWriteByProtocolAndModel)
{
    // Each case gives the block address for the model, the memory address of every write request,
    // and the element count and type each request must carry.
    const struct {
        const char* name;
        std::uint8_t protocolVersion;
        std::uint32_t blockAddress;
        std::vector<std::uint32_t> requestAddresses;
        std::uint8_t count;
        std::uint8_t type;
    } cases[] = {
        {"EMULOGGER", 3, 32, {32, 36, 40, 44}, 1, 4},
        {"EMULOGGER", 4, 32, {32}, 16, 0},
        {"KX5-03", 0, 288, {288, 292, 296, 300}, 1, 4},
    };
    // Incremented before use, so the cases get loggers at 11, 12 and 13 on the shared line and
    // Requests() never mixes in frames from an earlier case.
    std::uint8_t address = 10;
    // Protocol 3, and the KX5-03 at protocol 0, send the block as four requests of one type-4
    // element, 4 bytes apart (32 to 44, or 288 to 300); protocol 4 sends one request of 16 type-0
    // elements.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " protocol " + std::to_string(c.protocolVersion));
        ++address;
        line.emulator.AddDevice(address, Identity(c.name, "1.00", c.protocolVersion), 0);
        auto device = MakeDevice(line.Path(), address, CharacterSetConvertTool::ToWide(c.name), L"1.00",
                                 c.protocolVersion);
        // Fourteen characters fill the text bytes: no terminating zero.
        device->SetSerialNumber(L"KLV-2026-00042");

        auto tasks = Run(*device, {2});

        EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
        // Only the block writes are kept; identification and other requests are filtered out by
        // their function code.
        const std::vector<CEmuFrame> writes = Requests(address, 0x13);
        ASSERT_EQ(c.requestAddresses.size(), writes.size());
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(c.requestAddresses[i], writes[i].memAddress);
            EXPECT_EQ(c.count, writes[i].count);
            EXPECT_EQ(c.type, writes[i].type);
        }
        const Bytes block = Memory(address, 0x12, c.blockAddress, 16);
        // Only the 14 text bytes are compared, since bytes 14 and 15 are the checksum.
        EXPECT_EQ("KLV-2026-00042", std::string(block.begin(), block.begin() + 14));

        // The block reads back as the same number into a logger that knew none.
        auto reader = MakeDevice(line.Path(), address, CharacterSetConvertTool::ToWide(c.name), L"1.00",
                                 c.protocolVersion);
        // Task 16 reads the identity block into a device that starts without a number, so its
        // success shows that the stored checksum passes the read's check.
        auto readTasks = Run(*reader, {16});
        EXPECT_EQ(CExchangeTask::kResultSuccess, readTasks[0]->m_result) << readTasks[0]->GetErrorText();
        EXPECT_EQ(L"KLV-2026-00042", reader->GetSerialNumber());
    }
}

TEST_F(IdentityTaskTest, SerialNumberOfFifteenCharactersIsRefusedBeforeAnyWrite)
{
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 4), 0);
    auto device = MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 4);
    // Fifteen characters, one more than the 14 text bytes of the block.
    device->SetSerialNumber(L"KLV-2026-000421");

    auto tasks = Run(*device, {2});

    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[0]->m_result);
    EXPECT_EQ(L"Serial number is too long. Maximum length: 14.", tasks[0]->GetErrorText());
    // No byte on the line means the length check runs before even identification is sent.
    EXPECT_EQ(0u, line.line.ReceivedByteCount());
}

TEST_F(IdentityTaskTest, SerialNumberWriteReportsTheFailedRequest)
{
    // Protocol 3, so the block goes as four quarter writes at 32, 36, 40 and 44.
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 3), 0);
    auto device = MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 3);
    device->SetSerialNumber(L"AB12");
    // Identification and the first two quarters are answered, the third is not: the fourth is never sent.
    for (int i = 0; i < 3; ++i)
        line.emulator.QueueFault(CEmuFault{});
    // Once the queued faults are used up, every later request goes unanswered.
    line.emulator.SetPersistentFault(CEmuFault::Silence());

    auto tasks = Run(*device, {2});

    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[0]->m_result);
    EXPECT_EQ(L"Error while writing the serial number: No response", tasks[0]->GetErrorText());
    const std::vector<CEmuFrame> writes = Requests(kAddress, 0x13);
    // The third write is counted because the logger recorded it even though no reply went back;
    // its address, 40, shows which quarter failed.
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(40u, writes.back().memAddress);
}

TEST_F(IdentityTaskTest, IdentityBlockWithoutValidChecksumMeansNoSerialNumber)
{
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 1), 0);
    // A block of 0xFF bytes, which the tasks below treat as failing its checksum.
    SetMemory(kAddress, 0x12, 32, Bytes(16, 0xFF));

    // Regression: a logger detected with a number must not keep it when the block holds none, or the
    // identity check would pass on a number it never read.
    auto detectedWithNumber = MakeDevice(line.Path(), kAddress);
    detectedWithNumber->SetSerialNumber(L"KLV-OLD");
    // Task 16 still succeeds: an invalid block is a valid answer of no number, not a read error.
    auto check = Run(*detectedWithNumber, {16});
    EXPECT_EQ(CExchangeTask::kResultSuccess, check[0]->m_result);
    EXPECT_EQ(L"", detectedWithNumber->GetSerialNumber());

    auto detectedWithout = MakeDevice(line.Path(), kAddress);
    // Task 1, the plain serial-number read, also succeeds and logs a warning instead of failing.
    auto read = Run(*detectedWithout, {1});
    EXPECT_EQ(CExchangeTask::kResultSuccess, read[0]->m_result);
    EXPECT_EQ(L"", detectedWithout->GetSerialNumber());
    EXPECT_EQ(1u, ui.application.CountProgramLog(L"WARNING: " + line.Path() + L": Serial number is not specified"));
}

TEST_F(IdentityTaskTest, SerialNumberReadLogsWhatItFound)
{
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 1), 0);
    // Text 'AB12' with the checksum bytes the first test expects the write to produce, so the read
    // accepts it.
    SetMemory(kAddress, 0x12, 32, Block("AB12", 0xF9, 0x5A));
    // Without further arguments the detected device is EMULOGGER/1.00, as the log line below
    // shows.
    auto device = MakeDevice(line.Path(), kAddress);

    auto tasks = Run(*device, {1});

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result);
    EXPECT_EQ(L"AB12", device->GetSerialNumber());
    EXPECT_EQ(1u, ui.application.CountProgramLog(
                      line.Path() + L": Reading the serial number of the data logger [EMULOGGER/1.00]..."));
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Read the serial number: 'AB12'"));
}

TEST_F(IdentityTaskTest, IdentityReadFailureKeepsTheNumberAndReportsTheBusResult)
{
    // No logger is added to the line, so the identity read gets no answer.
    auto device = MakeDevice(line.Path(), kAddress);
    device->SetSerialNumber(L"KLV-OLD");

    auto tasks = Run(*device, {16});

    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[0]->m_result);
    EXPECT_EQ(L"Error while reading the serial number: No response", tasks[0]->GetErrorText());
    // A failed read, unlike an invalid block, leaves the earlier number in place.
    EXPECT_EQ(L"KLV-OLD", device->GetSerialNumber());
}

namespace {

// A logger whose device map has the label variable; the map is the tool's and the emulator's.
class LabelTaskTest : public IdentityTaskTest
{
protected:
    // The emulated logger serves the variables of the map it is given; the detected device gets
    // the same name and version, so the tool can find that map for it by type.
    std::unique_ptr<CDetectedDevice> AddLogger(const CDevMap& map, std::uint8_t protocolVersion)
    {
        line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(
            kAddress, Identity(map.GetName(), map.GetVersion(), protocolVersion), 0, map));
        return MakeDevice(line.Path(), kAddress, CharacterSetConvertTool::ToWide(map.GetName()),
                          CharacterSetConvertTool::ToWide(map.GetVersion()), protocolVersion);
    }

    std::size_t WriteRequests()
    {
        return Requests(kAddress, 0x03).size() + Requests(kAddress, 0x13).size() + Requests(kAddress, 0x27).size();
    }
};

CDevMap LabelMap(std::uint8_t type, std::uint8_t count, std::uint32_t address, std::uint16_t index)
{
    // A KT-400/4.00 map with a Temperature variable and then the Label; AddVar takes type, element
    // count, address and index in that order.
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    AddVar(map, "Label", type, count, address, index);
    return map;
}

}

TEST_F(LabelTaskTest, LabelOfTwentyCharactersIsWrittenAndReadBack)
{
    // Type 0 with 20 elements: one byte each, 20 bytes, the size the label task requires.
    const CDevMap map = LabelMap(0, 20, 0x300, 1);
    auto device = AddLogger(map, 1);
    // Twenty wide characters, Cyrillic letters and the number sign among them.
    const std::wstring label = L"Склад №1, камера 12Б";
    ASSERT_EQ(20u, label.size());
    device->SetLabel(label);

    auto tasks = Run(*device, {4}, &map);

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    // The comparison can hold only if the multibyte conversion gives one byte per character, as
    // the 20-byte variable requires.
    const std::string stored = CharacterSetConvertTool::ToMultiByte(label);
    EXPECT_EQ(Bytes(stored.begin(), stored.end()), Memory(kAddress, 0x02, 0x300, 20));
    // At protocol 1 the variable is written element by element by address, so 20 type-0 elements
    // take 20 requests.
    EXPECT_EQ(20u, Requests(kAddress, 0x03).size()) << "one request per element";

    auto reader = MakeDevice(line.Path(), kAddress, L"KT-400", L"4.00", 1);
    auto read = Run(*reader, {3}, &map);
    EXPECT_EQ(CExchangeTask::kResultSuccess, read[0]->m_result) << read[0]->GetErrorText();
    EXPECT_EQ(label, reader->GetLabel());
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Read the label: '" + label + L"'"));
}

TEST_F(LabelTaskTest, ShortLabelIsZeroPadded)
{
    const CDevMap map = LabelMap(0, 20, 0x300, 1);
    auto device = AddLogger(map, 1);
    // Prefilled with 'x' so that the zeros after the text show the padding was written and not
    // left over.
    SetMemory(kAddress, 0x02, 0x300, Bytes(20, 'x'));
    device->SetLabel(L"Box 7");

    auto tasks = Run(*device, {4}, &map);

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    Bytes expected{'B', 'o', 'x', ' ', '7'};
    expected.resize(20, 0);
    EXPECT_EQ(expected, Memory(kAddress, 0x02, 0x300, 20));
}

TEST_F(LabelTaskTest, LabelWriteRefusesWhatDoesNotFitAndSendsNothing)
{
    // A map without a Label variable, for the fourth case.
    CDevMap withoutLabel("KT-400", "4.00");
    AddVar(withoutLabel, "Temperature", 3, 4, 0x100, 0);
    const struct {
        const char* name;
        CDevMap map;
        bool mapKnown;
        bool hasMemoryCard;
        std::wstring label;
        std::wstring error;
    } cases[] = {
        // First: every map given to a tool is also cached in the program folder, where later tools find it.
        {"map not found", LabelMap(0, 20, 0x300, 1), false, true, L"Box",
         L"Memory card for device type [KT-400/4.00] not found"},
        {"21 characters", LabelMap(0, 20, 0x300, 1), true, true, std::wstring(21, L'a'),
         L"The label is too long: 21 characters. The maximum length of the label: 20 characters."},
        {"no memory card", LabelMap(0, 20, 0x300, 1), true, false, L"Box",
         L"No memory card for device type [KT-400/4.00]."},
        {"no label variable", CDevMap(withoutLabel), true, true, L"Box",
         L"Variable for the text label: 'Label' is not found in the memory card for device type [KT-400/4.00]"},
        {"16-byte variable", LabelMap(0, 16, 0x300, 1), true, true, L"Box",
         L"The size of variable 'Label' (16 bytes) in the memory card of device type [KT-400/4.00] is not as "
         L"expected: 20"},
    };
    // In the fifth case type-0 elements are one byte each, so 16 of them make 16 bytes and not the
    // 20 the label needs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own line, so RequestCount starts at zero and counts only this case's
        // requests.
        EmulatedLine own;
        own.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(kAddress, Identity("KT-400", "4.00", 1), 0, c.map));
        // The last argument says whether the detected device has a memory card; false gives the
        // no-memory-card error.
        auto device = MakeDevice(own.Path(), kAddress, L"KT-400", L"4.00", 1, c.hasMemoryCard);
        device->SetLabel(c.label);

        // Declared outside the block, so the task outlives the tool and keeps its result for the
        // checks.
        CExchangeTask task(device.get(), 4, false);
        {
            CDeviceExchangeTool tool(ui.application.GetProgramLog());
            // The first case withholds the map, and being first, no earlier tool in this test has
            // put it into the program folder's cache.
            if (c.mapKnown)
                tool.GetDevMapper().AddDevMap(c.map);
            tool.AddTask(task);
            tool.RunModal();
        }

        EXPECT_EQ(CExchangeTask::kResultFailed, task.m_result);
        EXPECT_EQ(c.error, task.GetErrorText());
        EXPECT_EQ(1u, ui.application.CountProgramLog(own.Path() + L": " + c.error));
        // Every refusal comes before identification: the logger receives no request at all.
        EXPECT_EQ(0u, own.emulator.RequestCount());
    }
}

TEST_F(LabelTaskTest, LabelVariableOfTenTwoByteElementsIsAccepted)
{
    // Type 2 with 10 elements: two bytes each, 20 bytes, so the size check passes even though the
    // count is not 20.
    const CDevMap map = LabelMap(2, 10, 0x300, 1);
    auto device = AddLogger(map, 1);
    device->SetLabel(L"ABCDEFGHIJKLMNOPQRST");

    auto tasks = Run(*device, {4}, &map);

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    const std::vector<CEmuFrame> writes = Requests(kAddress, 0x03);
    // One request per element, so ten two-byte requests carry the 20 characters.
    ASSERT_EQ(10u, writes.size());
    EXPECT_EQ(2, writes[0].type);
    const std::string text = "ABCDEFGHIJKLMNOPQRST";
    EXPECT_EQ(Bytes(text.begin(), text.end()), Memory(kAddress, 0x02, 0x300, 20));
}

TEST_F(LabelTaskTest, LabelVariableWithNeitherAddressNorIndexIsOutOfReach)
{
    // At protocol 4 with neither address nor index, the task fails with a generic bus result and
    // sends nothing, not even identification.
    const CDevMap map = LabelMap(0, 20, CDevVar::kNoAddress, CDevVar::kNoIndex);
    auto device = AddLogger(map, 4);
    device->SetLabel(L"Box");

    auto tasks = Run(*device, {4}, &map);

    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[0]->m_result);
    EXPECT_EQ(L"Error while writing the label: Result is unknown", tasks[0]->GetErrorText());
    EXPECT_EQ(0u, line.emulator.RequestCount());
}

// A label kept by index only is written by index where the logger reads by index, and nowhere else.
TEST_F(LabelTaskTest, LabelVariableWithIndexOnlyGoesByIndexOrNowhere)
{
    for (const std::uint8_t protocolVersion : {4, 3}) {
        SCOPED_TRACE("protocol " + std::to_string(protocolVersion));
        EmulatedLine own;
        CDevMap map("KT-400", "4.00");
        for (int i = 0; i < 5; ++i)
            AddVar(map, "Spare" + std::to_string(i), 0, 1, 0x100 + i, static_cast<std::uint16_t>(i));
        AddVar(map, "Label", 0, 20, CDevVar::kNoAddress, 5);
        own.emulator.AddDevice(
            std::make_unique<CEmuVariableLogger>(kAddress, Identity("KT-400", "4.00", protocolVersion), 0, map));
        auto device = MakeDevice(own.Path(), kAddress, L"KT-400", L"4.00", protocolVersion);
        device->SetLabel(L"Box");

        CExchangeTask task(device.get(), 4, false);
        {
            CDeviceExchangeTool tool(ui.application.GetProgramLog());
            tool.GetDevMapper().AddDevMap(map);
            tool.AddTask(task);
            tool.RunModal();
        }

        // Copies the request list out of the logger so the counts below work on the copy.
        const auto requests = own.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Requests(); });
        const auto count = [&requests](std::uint8_t function) {
            return std::count_if(requests.begin(), requests.end(),
                                 [function](const CEmuFrame& frame) { return frame.function == function; });
        };
        // An index-only label uses neither the by-address variable write nor the memory write.
        EXPECT_EQ(0, count(0x03));
        EXPECT_EQ(0, count(0x13));
        if (protocolVersion == 4) {
            EXPECT_EQ(CExchangeTask::kResultSuccess, task.m_result) << task.GetErrorText();
            // Protocol 4 writes the whole label by index in one request, zero-padded to 20 bytes.
            EXPECT_EQ(1, count(0x27));
            Bytes expected{'B', 'o', 'x'};
            expected.resize(20, 0);
            EXPECT_EQ(expected, own.emulator.WithDevice(kAddress, [](CEmuLogger& logger) {
                // The cast holds because AddDevice above installed a CEmuVariableLogger at this
                // address.
                return static_cast<CEmuVariableLogger&>(logger).GetValue("Label");
            }));
        } else {
            EXPECT_EQ(CExchangeTask::kResultFailed, task.m_result);
            EXPECT_EQ(L"No variable for the label ('Label') in memory card", task.GetErrorText());
            // At protocol 3 the task refuses before identification, so no request of any kind
            // reaches the logger.
            EXPECT_TRUE(requests.empty());
        }
    }
}

TEST_F(LabelTaskTest, LabelReadWithoutLabelVariableNamesIt)
{
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    auto device = AddLogger(map, 1);

    // Task 3 reads the label; its error names the variable it looked for.
    auto tasks = Run(*device, {3}, &map);

    EXPECT_EQ(CExchangeTask::kResultFailed, tasks[0]->m_result);
    EXPECT_EQ(L"There is no variable 'Label' in the memory card of data logger [KT-400/4.00]", tasks[0]->GetErrorText());
    // The label stays empty when the read fails.
    EXPECT_EQ(L"", device->GetLabel());
}

TEST_F(IdentityTaskTest, AddressChangeMovesTheLoggerThatAnswered)
{
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    // The logger sits at 3 while the detected device names 9, the address to move it to.
    line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(3, Identity("KT-400", "4.00", 1), 0, map));
    auto device = MakeDevice(line.Path(), 9, L"KT-400", L"4.00", 1);

    auto tasks = Run(*device, {5}, &map);

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    // A logger now answers at 9; WithDevice would throw if none did.
    EXPECT_NO_THROW(line.emulator.WithDevice(9, [](CEmuLogger&) {}));
    EXPECT_EQ(1u, ui.application.CountProgramLog(line.Path() + L": Address is successfully changed"));
}

// The system serves one logger a port: with two on the line, whichever answers the broadcast first moves.
TEST_F(IdentityTaskTest, AddressChangeWithTwoLoggersMovesTheFirstToAnswer)
{
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(3, Identity("KT-400", "4.00", 1), 0, map));
    line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(7, Identity("KT-400", "4.00", 1), 0, map));
    auto device = MakeDevice(line.Path(), 9, L"KT-400", L"4.00", 1);
    // The task means the logger at 7, but the one at 3 answers first.
    device->SetSerialNumber(L"AT-7");

    auto tasks = Run(*device, {5}, &map);

    EXPECT_EQ(CExchangeTask::kResultSuccess, tasks[0]->m_result) << tasks[0]->GetErrorText();
    EXPECT_NO_THROW(line.emulator.WithDevice(9, [](CEmuLogger&) {}));
    EXPECT_NO_THROW(line.emulator.WithDevice(7, [](CEmuLogger&) {}));
    // Address 3 is now empty, so WithDevice throws: the logger that was at 3 is the one that
    // moved, and the one at 7 stays.
    EXPECT_THROW(line.emulator.WithDevice(3, [](CEmuLogger&) {}), std::invalid_argument);
}

TEST_F(IdentityTaskTest, AddressChangeFailuresNameTheStep)
{
    CDevMap map("KT-400", "4.00");
    AddVar(map, "Temperature", 3, 4, 0x100, 0);
    line.emulator.AddDevice(std::make_unique<CEmuVariableLogger>(3, Identity("KT-400", "4.00", 1), 0, map));

    auto silentLine = MakeDevice(line.Path(), 9, L"KT-400", L"4.00", 1);
    // One silent reply: the first request, the search for the current address, goes unanswered,
    // and the fault queue is empty again for the next run.
    line.emulator.QueueFault(CEmuFault::Silence());
    auto detect = Run(*silentLine, {5}, &map);
    EXPECT_EQ(L"Error when detecting the current address: No response", detect[0]->GetErrorText());

    // The current address is found, but 250 is refused as a target in the change step.
    auto invalidTarget = MakeDevice(line.Path(), 250, L"KT-400", L"4.00", 1);
    auto change = Run(*invalidTarget, {5}, &map);
    EXPECT_EQ(L"Error when changing address: Incorrect device address", change[0]->GetErrorText());
    // The refused change leaves the logger at 3.
    EXPECT_NO_THROW(line.emulator.WithDevice(3, [](CEmuLogger&) {}));
}
