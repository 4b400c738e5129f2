// The master's builder and parser against the emulator's own codec and devices.
#include "comm/CQBusQuery.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CLoggerEmulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A checksum kind paired with a byte order. The round-trip test sets both the master
// (m_checksumKind, m_bigEndian) and the emulator's CEmuFormat from the same Device, so the two
// sides always agree.
struct Device {
    std::uint8_t kind;
    bool bigEndian;
};

// Gives eight devices: kinds 0 to 3, each first little-endian and then big-endian. Every
// round-trip case runs against all of them.
std::vector<Device> AllDevices()
{
    std::vector<Device> devices;
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        devices.push_back({kind, false});
        devices.push_back({kind, true});
    }
    return devices;
}

std::string Describe(const Device& device)
{
    return "kind " + std::to_string(device.kind) + (device.bigEndian ? " big-endian" : " little-endian");
}

// Fills count consecutive byte values starting at first, wrapping at 256. For example, Sequence(6,
// 0x80) gives 80 81 82 83 84 85.
Bytes Sequence(std::size_t count, std::uint8_t first = 1)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Pulls the request from the builder one byte at a time. Result 2 marks the last byte, which is
// still appended. A negative result records a test failure and returns the bytes built so far. The
// loop ends only on one of these two results.
Bytes BuildRequest(CQBusQuery& query)
{
    // The case filled the request in host order, so it is turned to the device's order before any
    // byte is built.
    query.RequestToDeviceOrder();
    Bytes out;
    for (;;) {
        std::uint8_t byte = 0;
        const int result = query.BuildPacketByte(byte);
        if (result < 0) {
            ADD_FAILURE() << "builder refused the request";
            return out;
        }
        out.push_back(byte);
        if (result == 2)
            return out;
    }
}

// Sets the reply parser idle, then feeds it the bytes. It stops at the first result other than 0
// or 1 and returns that result. The tests expect 2 for a complete reply and a negative value for a
// refused one.
int ParseReply(CQBusQuery& query, const Bytes& reply)
{
    query.m_reply.SetReplyIdle();
    // Starts at 1 so that an empty reply returns 1, which no test counts as complete.
    int result = 1;
    for (const std::uint8_t byte : reply) {
        result = query.ParsePacketByte(byte);
        if (result != 0 && result != 1)
            break;
    }
    return result;
}

// The two big-endian data vectors replace the expected data only for big-endian devices, and only
// when non-empty. archRecordSize is copied into the master before building, and only
// RecordsByNumber sets it.
struct RoundTripCase {
    const char* name;
    std::uint8_t version;
    std::function<void(CQBusPacket&)> request;    // fields in host order
    CEmuFrame reply;                             // fields in host order, data as the device sends it
    Bytes requestDataBigEndian = {};            // request data as a big-endian device gets it, when it differs
    Bytes replyDataBigEndian = {};              // reply data in host order from a big-endian device, when it differs
    std::uint16_t archRecordSize = 0;
};

// A reply frame with address and function set. Every other field keeps the CEmuFrame default
// unless fill changes it.
CEmuFrame Reply(std::uint8_t address, std::uint8_t function, std::function<void(CEmuFrame&)> fill = {})
{
    CEmuFrame frame;
    frame.address = address;
    frame.function = function;
    if (fill)
        fill(frame);
    return frame;
}

// A memory request to address 7 with count 3 and type 2. data goes to the front of m_data and must
// fit there.
std::function<void(CQBusPacket&)> Memory(std::uint8_t function, std::uint32_t address, Bytes data = {})
{
    return [=](CQBusPacket& rq) {
        rq.m_address = 7;
        rq.m_function = function;
        rq.m_memAddress = address;
        rq.m_count = 3;
        rq.m_type = 2;
        std::copy(data.begin(), data.end(), rq.m_data.begin());
    };
}

// The reply matching Memory. Reads carry the six bytes 1 to 6, and writes carry no data.
CEmuFrame MemoryReply(std::uint8_t function, std::uint32_t address, bool withData)
{
    return Reply(7, function, [=](CEmuFrame& f) {
        f.memAddress = address;
        f.count = 3;
        f.type = 2;
        if (withData)
            f.data = Sequence(6);
    });
}

// Only for function 0x27 does this add count 2, type 4 and eight data bytes. The WriteByIndex case
// expects a big-endian device to get them reversed in groups of four: 14 13 12 11 24 23 22 21.
std::function<void(CQBusPacket&)> Words(std::uint8_t function, std::uint16_t word1, std::uint16_t word2)
{
    return [=](CQBusPacket& rq) {
        rq.m_address = 7;
        rq.m_function = function;
        rq.m_word1 = word1;
        rq.m_word2 = word2;
        if (function == 0x27) {
            rq.m_count = 2;
            rq.m_type = 4;
            const Bytes data = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
            std::copy(data.begin(), data.end(), rq.m_data.begin());
        }
    };
}

// Mode 2 sets m_wordB to 0xFFFF; any other mode sets m_recordCount to 2 instead.
std::function<void(CQBusPacket&)> ByTime(std::uint8_t mode)
{
    return [=](CQBusPacket& rq) {
        rq.m_address = 7;
        rq.m_function = 0x24;
        rq.m_mode = mode;
        rq.m_dateDay = 0xA1B2;
        rq.m_dateHalfSeconds = 0x0001C0DE;
        if (mode == 2)
            rq.m_wordB = 0xFFFF;
        else
            rq.m_recordCount = 2;
    };
}

// One entry per function and reply shape. Each name goes into the trace, so a failure names the
// case and the device.
const RoundTripCase kCases[] = {
    {"Identify", 0, [](CQBusPacket& rq) { rq.m_address = 5; rq.m_function = 0x20; },
     Reply(5, 0x20, [](CEmuFrame& f) { f.data = Sequence(32, 0x30); })},
    {"BroadcastIdentify", 0, [](CQBusPacket& rq) { rq.m_address = 255; rq.m_function = 0x20; },
     Reply(9, 0x20, [](CEmuFrame& f) { f.data = Sequence(32); })},
    {"ChangeAddress", 0,
     [](CQBusPacket& rq) {
         rq.m_address = 3;
         rq.m_function = 0x21;
         // The new address travels as the single data byte, and the reply already comes from
         // address 9.
         rq.m_data[0] = 9;
     },
     Reply(9, 0x21, [](CEmuFrame& f) { f.data = {9}; })},
    {"Geometry", 1, [](CQBusPacket& rq) { rq.m_address = 7; rq.m_function = 0x22; },
     Reply(7, 0x22, [](CEmuFrame& f) { f.data = Sequence(20); })},
    {"Read02Version0", 0, Memory(0x02, 0x1234), MemoryReply(0x02, 0x1234, true)},
    {"Read02Version1", 1, Memory(0x02, 0x12345678), MemoryReply(0x02, 0x12345678, true)},
    {"Read12", 0, Memory(0x12, 0x12345678), MemoryReply(0x12, 0x12345678, true)},
    {"Read42", 2, Memory(0x42, 0x00ABCDEF), MemoryReply(0x42, 0x00ABCDEF, true)},
    {"Write03Version0", 0, Memory(0x03, 0x4321, Sequence(6, 0x80)), MemoryReply(0x03, 0x4321, false)},
    {"Write13", 0, Memory(0x13, 0x12345678, Sequence(6, 0x80)), MemoryReply(0x13, 0x12345678, false)},
    {"Write43", 3, Memory(0x43, 0x10, Sequence(6, 0x80)), MemoryReply(0x43, 0x10, false)},
    {"RecordsByNumber", 1,
     [](CQBusPacket& rq) {
         rq.m_address = 7;
         rq.m_function = 0x23;
         rq.m_recordNumber = 0x00012345;
         rq.m_recordCount = 2;
     },
     Reply(7, 0x23, [](CEmuFrame& f) {
         f.recordNumber = 0x00012345;
         // With archRecordSize 5 in this case, ten data bytes are two records.
         f.recordCount = 2;
         f.data = Sequence(10);
     }),
     {}, {}, 5},
    {"ArchiveByTime", 4, ByTime(1), Reply(7, 0x24, [](CEmuFrame& f) {
         f.mode = 1;
         f.day = 0xA1B2;
         f.halfSeconds = 0x0001C0DE;
         f.recordCount = 2;
         f.period = 0x0102;
         f.recordSize = 3;
         f.data = Sequence(6);
     })},
    {"ArchiveByTimeNoRecords", 4, ByTime(1), Reply(7, 0x24, [](CEmuFrame& f) {
         f.mode = 5;
         f.day = 0xA1B2;
         // No data goes with mode 5 and an all-ones record count.
         f.recordCount = 0xFFFFFFFF;
     })},
    {"ArchiveStructureItem", 4, ByTime(2),
     Reply(7, 0x24, [](CEmuFrame& f) {
         f.mode = 2;
         f.day = 0xA1B2;
         f.halfSeconds = 0x0001C0DE;
         f.wordB = 1;
         // Sent as the device sends it. The big-endian expectation swaps only bytes 2 and 3 (00 07
         // becomes 07 00), leaving the rest.
         f.data = {0x03, 0x24, 0x00, 0x07, 0x01, 0x12, 0, 0};
     }),
     {}, {0x03, 0x24, 0x07, 0x00, 0x01, 0x12, 0, 0}},
    {"ArchiveStructureEnd", 4, ByTime(2), Reply(7, 0x24, [](CEmuFrame& f) {
         f.mode = 2;
         // Only wordA is set, to 0xFFFF; no data follows.
         f.wordA = 0xFFFF;
     })},
    {"VariableList", 4, Words(0x25, 0, 2), Reply(7, 0x25, [](CEmuFrame& f) {
         f.word2 = 2;
         f.data = Sequence(42);
     })},
    {"ReadByIndex", 4, Words(0x26, 5, 0),
     Reply(7, 0x26, [](CEmuFrame& f) {
         f.word1 = 5;
         f.count = 2;
         f.type = 2;
         // The big-endian expectation swaps each two-byte pair: 02 01 04 03.
         f.data = {0x01, 0x02, 0x03, 0x04};
     }),
     {}, {0x02, 0x01, 0x04, 0x03}},
    {"ReadByIndexAbsent", 4, Words(0x26, 5, 0), Reply(7, 0x26, [](CEmuFrame& f) {
         // Both words are 0xFFFF and no data follows.
         f.word1 = 0xFFFF;
         f.word2 = 0xFFFF;
     })},
    {"WriteByIndex", 4, Words(0x27, 5, 0x0102),
     Reply(7, 0x27, [](CEmuFrame& f) {
         f.word1 = 5;
         f.word2 = 0x0102;
         f.count = 2;
         f.type = 4;
     }),
     {0x14, 0x13, 0x12, 0x11, 0x24, 0x23, 0x22, 0x21}},
};

// Checks every field the emulator decoded against the host-order request, and checks data against
// the bytes the caller expects.
void ExpectRequestDecoded(const CQBusPacket& rq, const CEmuFrame& got, const Bytes& data)
{
    EXPECT_EQ(got.address, rq.m_address);
    EXPECT_EQ(got.function, rq.m_function);
    EXPECT_EQ(got.memAddress, rq.m_memAddress);
    EXPECT_EQ(got.count, rq.m_count);
    EXPECT_EQ(got.type, rq.m_type);
    EXPECT_EQ(got.recordNumber, rq.m_recordNumber);
    EXPECT_EQ(got.recordCount, rq.m_recordCount);
    EXPECT_EQ(got.mode, rq.m_mode);
    EXPECT_EQ(got.day, rq.m_dateDay);
    EXPECT_EQ(got.halfSeconds, rq.m_dateHalfSeconds);
    EXPECT_EQ(got.wordA, rq.m_wordA);
    EXPECT_EQ(got.wordB, rq.m_wordB);
    EXPECT_EQ(got.word1, rq.m_word1);
    EXPECT_EQ(got.word2, rq.m_word2);
    EXPECT_EQ(got.data, data);
}

// Compares only the first m_dataLength bytes of m_data, so bytes beyond the reply's length are
// never checked.
void ExpectReplyParsed(const CEmuFrame& sent, const CQBusPacket& rp, const Bytes& data)
{
    EXPECT_EQ(rp.m_address, sent.address);
    EXPECT_EQ(rp.m_function, sent.function);
    EXPECT_EQ(rp.m_memAddress, sent.memAddress);
    EXPECT_EQ(rp.m_count, sent.count);
    EXPECT_EQ(rp.m_type, sent.type);
    EXPECT_EQ(rp.m_recordNumber, sent.recordNumber);
    EXPECT_EQ(rp.m_recordCount, sent.recordCount);
    EXPECT_EQ(rp.m_mode, sent.mode);
    EXPECT_EQ(rp.m_dateDay, sent.day);
    EXPECT_EQ(rp.m_dateHalfSeconds, sent.halfSeconds);
    EXPECT_EQ(rp.m_wordA, sent.wordA);
    EXPECT_EQ(rp.m_wordB, sent.wordB);
    EXPECT_EQ(rp.m_period, sent.period);
    EXPECT_EQ(rp.m_recordSize, sent.recordSize);
    EXPECT_EQ(rp.m_word1, sent.word1);
    EXPECT_EQ(rp.m_word2, sent.word2);
    EXPECT_EQ(Bytes(rp.m_data.begin(), rp.m_data.begin() + rp.m_dataLength), data);
}

// For each case and device: the built request must have a length the codec knows, equal to the
// whole request, and a matching checksum. Its decoded fields must equal the host-order request.
// Then the emulator's encoding of the case's reply must parse to 2 and match after turning to host
// order.
TEST(QBusRoundTripTest, EveryFunctionBetweenMasterAndEmulatorCodec)
{
    for (const RoundTripCase& c : kCases) {
        for (const Device& device : AllDevices()) {
            SCOPED_TRACE(std::string(c.name) + ", " + Describe(device));
            const CEmuFormat format{device.kind, device.bigEndian, c.version};

            CQBusQuery query;
            query.m_checksumKind = device.kind;
            query.m_bigEndian = device.bigEndian;
            query.m_protocolVersion = c.version;
            query.m_archRecordSize = c.archRecordSize;
            c.request(query.m_request);
            // This snapshot is taken before BuildRequest turns the request in place. The data
            // length is read afterwards from query.m_request.
            const CQBusPacket hostRequest = query.m_request;
            const Bytes request = BuildRequest(query);

            std::size_t length = 0;
            // Known plus an equal size means the builder emitted exactly one whole frame, with no
            // bytes after it.
            ASSERT_EQ(CEmuFrameCodec::RequestLength(request, format, length), CEmuFrameCodec::Length::Known);
            ASSERT_EQ(length, request.size());
            ASSERT_TRUE(CEmuFrameCodec::ChecksumMatches(request, format));
            const Bytes sentData(hostRequest.m_data.begin(), hostRequest.m_data.begin() + query.m_request.m_dataLength);
            const bool requestTurned = device.bigEndian && !c.requestDataBigEndian.empty();
            ExpectRequestDecoded(hostRequest, CEmuFrameCodec::DecodeRequest(request, format),
                                 requestTurned ? c.requestDataBigEndian : sentData);

            ASSERT_EQ(ParseReply(query, CEmuFrameCodec::EncodeReply(c.reply, format)), 2);
            // The case's reply fields are in host order, so the parsed reply is turned before the
            // comparison.
            query.ReplyToHostOrder();
            const bool replyTurned = device.bigEndian && !c.replyDataBigEndian.empty();
            ExpectReplyParsed(c.reply, query.m_reply, replyTurned ? c.replyDataBigEndian : c.reply.data);
        }
    }
}

// One whole exchange with the emulated line: the reply bytes it sent, and the parser's result.
struct ExchangeResult {
    // The raw reply bytes; these are empty when the line stayed silent.
    Bytes reply;
    // The parser's last result, left at 0 when no byte came back.
    int result = 0;
};

// Builds the request and can flip the lowest bit of its last byte. It hands the request to the
// emulated line and parses whatever came back. An empty reply skips parsing and gives 0.
ExchangeResult Exchange(CLoggerEmulator& line, CQBusQuery& query, bool corruptRequest = false)
{
    Bytes request = BuildRequest(query);
    if (corruptRequest)
        request.back() ^= 0x01;
    ExchangeResult exchange;
    exchange.reply = line.Receive(request);
    exchange.result = exchange.reply.empty() ? 0 : ParseReply(query, exchange.reply);
    return exchange;
}

// Reset comes first so that fields from the previous exchange do not leak into the next request.
void Prepare(CQBusQuery& query, const Device& device, std::uint8_t version, std::uint8_t address, std::uint8_t function)
{
    query.Reset();
    query.m_checksumKind = device.kind;
    query.m_bigEndian = device.bigEndian;
    query.m_protocolVersion = version;
    query.m_request.m_address = address;
    query.m_request.m_function = function;
}

// One logger at address 12 per device. It is identified, gets 16 bytes written at 0x200, and has 8
// bytes read back from 0x208, which must be bytes 9 to 16 of what was written. Then its address
// changes to 30, and a corrupted request to 30 gives -3.
TEST(QBusRoundTripTest, MasterTalksToEmulatedLogger)
{
    for (const Device& device : AllDevices()) {
        SCOPED_TRACE(Describe(device));
        CEmuIdentity identity;
        identity.name = "TL-4";
        identity.protocolVersion = 1;
        identity.bigEndian = device.bigEndian;
        CLoggerEmulator line;
        line.AddDevice(12, identity, device.kind);
        CQBusQuery query;

        Prepare(query, device, 1, 12, 0x20);
        ASSERT_EQ(Exchange(line, query).result, 2);
        // Byte 21 of the identify reply must equal byte 21 of the emulator's identity record.
        EXPECT_EQ(query.m_reply.m_data[21], identity.Record()[21]);

        Prepare(query, device, 1, 12, 0x13);
        query.m_request.m_memAddress = 0x200;
        query.m_request.m_count = 2;
        query.m_request.m_type = 9;
        std::copy_n(Sequence(16).begin(), 16, query.m_request.m_data.begin());
        ASSERT_EQ(Exchange(line, query).result, 2);

        Prepare(query, device, 1, 12, 0x12);
        query.m_request.m_memAddress = 0x208;
        query.m_request.m_count = 4;
        query.m_request.m_type = 2;
        ASSERT_EQ(Exchange(line, query).result, 2);
        query.ReplyToHostOrder();
        EXPECT_EQ(Bytes(query.m_reply.m_data.begin(), query.m_reply.m_data.begin() + 8), Sequence(8, 9));

        Prepare(query, device, 1, 12, 0x21);
        query.m_request.m_data[0] = 30;
        ASSERT_EQ(Exchange(line, query).result, 2);
        // The reply already comes from the new address, and the next request uses 30.
        EXPECT_EQ(query.m_reply.m_address, 30);

        Prepare(query, device, 1, 30, 0x20);
        EXPECT_EQ(Exchange(line, query, true).result, -3);
        // Nothing the emulator received during the whole sequence was unexpected.
        EXPECT_TRUE(line.Unexpected().empty());
    }
}

// One little-endian device of kind 0 at address 5. Each case queues one fault, then sends an
// identify and checks the parser's result.
TEST(QBusRoundTripTest, FaultsReachTheParser)
{
    const Device device{0, false};
    CLoggerEmulator line;
    line.AddDevice(5, CEmuIdentity{}, device.kind);
    CQBusQuery query;

    struct Case {
        const char* name;
        CEmuFault fault;
        int expected;    // 0: nothing came back
    };
    const Case cases[] = {
        {"Silence", CEmuFault::Silence(), 0},
        {"CorruptChecksum", CEmuFault::CorruptChecksum(), -2},
        {"IdleZerosBeforeReply", CEmuFault::Leading({0, 0, 0}), 2},
        {"StrayByteBeforeReply", CEmuFault::Leading({0x33}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.QueueFault(c.fault);
        Prepare(query, device, 0, 5, 0x20);
        EXPECT_EQ(Exchange(line, query).result, c.expected);
    }

    // A CRC-16 master asking a sum-8 device gets a refusal that fails its own checksum check.
    CLoggerEmulator sumLine;
    // The device uses checksum kind 2, while the master prepared below keeps kind 0.
    sumLine.AddDevice(5, CEmuIdentity{}, 2);
    Prepare(query, device, 0, 5, 0x20);
    EXPECT_EQ(Exchange(sumLine, query).result, -2);
}

} // namespace
