// The QBus request builder and reply parser, on literal bytes.
#include "comm/CQBusQuery.h"

#include "comm/QBusChecksum.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks CQBusQuery's byte-at-a-time request builder and reply parser against frames assembled
// here from literal bytes. Frame adds the start byte 0x50 and the checksum for checksum kinds 0 to
// 3, so each case lists only the covered bytes. Build calls RequestToDeviceOrder and then
// BuildPacketByte until it reports 2 or a negative value; Parse calls SetReplyIdle and feeds
// ParsePacketByte until a result other than 0 or 1. Reply tests first build the matching request,
// because the parser compares the echoed address, function and fields with it, and some then call
// ReplyToHostOrder to read big-endian fields.
constexpr std::uint32_t kAllKinds[] = {0, 1, 2, 3};

// Start byte, the covered bytes and their checksum as a device of that kind and order sends it.
Bytes Frame(std::uint32_t kind, bool bigEndian, const Bytes& covered)
{
    // The parser skips 0x00 bytes before this start byte and refuses any other byte there.
    Bytes out = {0x50};
    out.insert(out.end(), covered.begin(), covered.end());
    switch (kind) {
    case 0: {
        const std::uint16_t crc = CalcCRC16(0xFFFF, covered);
        const auto high = static_cast<std::uint8_t>(crc >> 8);
        const auto low = static_cast<std::uint8_t>(crc);
        // A device with bigEndian false gets the CRC's high byte first and a big-endian one the
        // low byte first; the literal identify frames show 0x38 0x03 against 0x03 0x38, and
        // CrcBytesAreCheckedInWireOrder refuses the swapped order.
        out.push_back(bigEndian ? low : high);
        out.push_back(bigEndian ? high : low);
        break;
    }
    case 1:
        out.push_back(CalcXor8(0, covered));
        break;
    case 2:
        // Kind 2 sends 0xFF minus the 8-bit sum of the covered bytes.
        out.push_back(static_cast<std::uint8_t>(0xFF - CalcSum8(0, covered)));
        break;
    default:
        // Any kind above 2 is framed with CRC8 here; the tests pass only 0 to 3, and the builder
        // itself refuses kind 4.
        out.push_back(CalcCRC8(0xFF, covered));
        break;
    }
    return out;
}

// head is taken by value so it can be extended and returned without touching the caller's bytes.
Bytes Concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

void SetDevice(CQBusQuery& query, std::uint32_t kind, std::uint8_t version, bool bigEndian)
{
    // Reset runs before the device settings are written, so whatever it restores cannot overwrite
    // them.
    query.Reset();
    query.m_checksumKind = kind;
    query.m_protocolVersion = version;
    query.m_bigEndian = bigEndian;
}

// Runs the builder to its end; the result of the last call goes to lastResult.
Bytes Build(CQBusQuery& query, int& lastResult)
{
    // RequestToDeviceOrder runs once, before the first BuildPacketByte call, for every request
    // built through this helper.
    query.RequestToDeviceOrder();
    Bytes out;
    // 2000 only bounds a builder that never finishes; the largest frame built here is 1035 bytes.
    for (int guard = 0; guard < 2000; ++guard) {
        std::uint8_t byte = 0;
        lastResult = query.BuildPacketByte(byte);
        // A negative result means the request was refused, and the byte from that call is not
        // appended.
        if (lastResult < 0)
            return out;
        out.push_back(byte);
        // 2 marks the frame's last byte; any other non-negative result means more bytes follow.
        if (lastResult == 2)
            return out;
    }
    ADD_FAILURE() << "builder never finished";
    return out;
}

// Feeds bytes until the parser finishes; returns its final result and how many bytes it took.
struct ParseOutcome {
    // 1 is one of the results that let Parse continue, so an empty byte list reads as a parse
    // still in progress.
    int result = 1;
    // Includes the byte that ended the parse, so a refusal on the address byte gives 2: start byte
    // plus address.
    std::size_t consumed = 0;
};

ParseOutcome Parse(CQBusQuery& query, const Bytes& bytes)
{
    // Returning the reply to idle lets one query parse several frames in a row, as
    // FurtherPacketStartsClean does.
    query.m_reply.SetReplyIdle();
    ParseOutcome outcome;
    for (const std::uint8_t byte : bytes) {
        ++outcome.consumed;
        outcome.result = query.ParsePacketByte(byte);
        // 2 ends a complete frame; -1 marks a byte that does not fit the frame or the request, -2
        // a wrong checksum and -3 a device refusal.
        if (outcome.result != 0 && outcome.result != 1)
            break;
    }
    return outcome;
}

struct RequestCase {
    const char* name;
    std::uint8_t version;
    bool bigEndian;
    std::function<void(CQBusPacket&)> fill;
    Bytes covered;    // address, function and payload as they must appear on the line
};

// 0x12345678 goes out as its low 16 bits or as all four bytes depending on function and version,
// and 3 elements of type 2 make 6 data bytes in a read reply.
void MemoryRead(CQBusPacket& rq, std::uint8_t function)
{
    rq.m_address = 7;
    rq.m_function = function;
    rq.m_memAddress = 0x12345678;
    rq.m_count = 3;
    rq.m_type = 2;
}

// Two 16-bit elements 0x1234 and 0x5678, in host order, to index 0x10.
void WriteTwoWordsByIndex(CQBusPacket& rq)
{
    // Function 0x27 sends m_word1 and m_word2 as 2 bytes each, then count and type; each 2-byte
    // element is turned for a big-endian device, so 34 12 78 56 becomes 12 34 56 78.
    rq.m_address = 7;
    rq.m_function = 0x27;
    rq.m_word1 = 0x0010;
    rq.m_count = 2;
    rq.m_type = 2;
    rq.m_data = {0x34, 0x12, 0x78, 0x56};
}

// Each covered list is address, function and then the payload in wire order, and the same list is
// framed for every checksum kind. Functions 0x02 and 0x03 at version 0 carry a 2-byte memory
// address; version 1, and functions 0x13 and 0x42 even at version 0, carry four.
const RequestCase kRequestCases[] = {
    {"Identify", 0, false, [](CQBusPacket& rq) { rq.m_address = 5; rq.m_function = 0x20; }, {0x05, 0x20}},
    {"ReadVersion0TwoByteAddress", 0, false, [](CQBusPacket& rq) { MemoryRead(rq, 0x02); },
     {0x07, 0x02, 0x78, 0x56, 0x03, 0x02}},
    {"ReadVersion0BigEndian", 0, true, [](CQBusPacket& rq) { MemoryRead(rq, 0x02); },
     {0x07, 0x02, 0x56, 0x78, 0x03, 0x02}},
    {"ReadVersion1FourByteAddress", 1, false, [](CQBusPacket& rq) { MemoryRead(rq, 0x02); },
     {0x07, 0x02, 0x78, 0x56, 0x34, 0x12, 0x03, 0x02}},
    {"Read42AlwaysFourBytesBigEndian", 0, true, [](CQBusPacket& rq) { MemoryRead(rq, 0x42); },
     {0x07, 0x42, 0x12, 0x34, 0x56, 0x78, 0x03, 0x02}},
    {"Write13CarriesData", 0, false,
     [](CQBusPacket& rq) {
         // At version 0 this function still sends all four address bytes, then count 2, type 2 and
         // the four data bytes unchanged for a little-endian device.
         MemoryRead(rq, 0x13);
         rq.m_count = 2;
         rq.m_data = {0x01, 0x02, 0x03, 0x04};
     },
     {0x07, 0x13, 0x78, 0x56, 0x34, 0x12, 0x02, 0x02, 0x01, 0x02, 0x03, 0x04}},
    {"WriteOfZeroElements", 0, false,
     [](CQBusPacket& rq) {
         MemoryRead(rq, 0x03);
         // With zero elements nothing follows count and type.
         rq.m_count = 0;
     },
     {0x07, 0x03, 0x78, 0x56, 0x00, 0x02}},
    {"ChangeAddress", 0, false,
     [](CQBusPacket& rq) {
         rq.m_address = 3;
         rq.m_function = 0x21;
         // The single data byte is the new address; the reply must then come from address 9, as
         // the reply cases check.
         rq.m_data[0] = 9;
     },
     {0x03, 0x21, 0x09}},
    {"Geometry", 0, true, [](CQBusPacket& rq) { rq.m_address = 7; rq.m_function = 0x22; }, {0x07, 0x22}},
    {"RecordsByNumberBigEndian", 1, true,
     [](CQBusPacket& rq) {
         rq.m_address = 7;
         rq.m_function = 0x23;
         // At version 1 big-endian the record number and the record count each go out as four
         // bytes, most significant first.
         rq.m_recordNumber = 0x01020304;
         rq.m_recordCount = 0x10;
     },
     {0x07, 0x23, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x10}},
    {"ArchiveByTimeMode1", 4, false,
     [](CQBusPacket& rq) {
         rq.m_address = 7;
         rq.m_function = 0x24;
         // Mode 1 sends the mode byte, a 2-byte day, a 4-byte half-second value and a 4-byte
         // record count; little-endian turns 0xA1B2 into B2 A1 on the line.
         rq.m_mode = 1;
         rq.m_dateDay = 0xA1B2;
         rq.m_dateHalfSeconds = 0x00C0FFEE;
         rq.m_recordCount = 128;
     },
     {0x07, 0x24, 0x01, 0xB2, 0xA1, 0xEE, 0xFF, 0xC0, 0x00, 0x80, 0x00, 0x00, 0x00}},
    {"ArchiveStructureMode2BigEndian", 4, true,
     [](CQBusPacket& rq) {
         rq.m_address = 7;
         rq.m_function = 0x24;
         // Mode 2 sends two 2-byte words where mode 1 sends the record count, so both frames have
         // the same length.
         rq.m_mode = 2;
         rq.m_dateDay = 0xA1B2;
         rq.m_dateHalfSeconds = 0x00C0FFEE;
         rq.m_wordA = 3;
         rq.m_wordB = 0xFFFF;
     },
     {0x07, 0x24, 0x02, 0xA1, 0xB2, 0x00, 0xC0, 0xFF, 0xEE, 0x00, 0x03, 0xFF, 0xFF}},
    {"VariableList", 4, false,
     [](CQBusPacket& rq) {
         rq.m_address = 7;
         rq.m_function = 0x25;
         rq.m_word1 = 0x0102;
         rq.m_word2 = 5;
     },
     {0x07, 0x25, 0x02, 0x01, 0x05, 0x00}},
    {"WriteByIndexLittleEndianKeepsData", 4, false,
     WriteTwoWordsByIndex,
     {0x07, 0x27, 0x10, 0x00, 0x00, 0x00, 0x02, 0x02, 0x34, 0x12, 0x78, 0x56}},
    {"WriteByIndexBigEndianTurnsElements", 4, true,
     WriteTwoWordsByIndex,
     {0x07, 0x27, 0x00, 0x10, 0x00, 0x00, 0x02, 0x02, 0x12, 0x34, 0x56, 0x78}},
    {"WriteByIndexBigEndianDateTimeElement", 4, true,
     [](CQBusPacket& rq) {
         // Type 8 elements are six bytes; a big-endian device gets the first two turned as one
         // word and the last four as one value, so 02 01 0D 0C 0B 0A becomes 01 02 0A 0B 0C 0D.
         rq.m_address = 7;
         rq.m_function = 0x27;
         rq.m_word1 = 1;
         rq.m_word2 = 2;
         rq.m_count = 1;
         rq.m_type = 8;
         rq.m_data = {0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
     },
     {0x07, 0x27, 0x00, 0x01, 0x00, 0x02, 0x01, 0x08, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D}},
};

TEST(CQBusQueryBuildTest, EveryFunctionInEveryChecksumKind)
{
    // Sixteen request cases times four kinds: each must finish with 2, match the framed bytes
    // exactly and leave the request state at 0 for a later build.
    for (const RequestCase& c : kRequestCases) {
        for (const std::uint32_t kind : kAllKinds) {
            SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
            CQBusQuery query;
            SetDevice(query, kind, c.version, c.bigEndian);
            c.fill(query.m_request);
            int last = 0;
            const Bytes built = Build(query, last);
            EXPECT_EQ(last, 2);
            EXPECT_EQ(built, Frame(kind, c.bigEndian, c.covered));
            EXPECT_EQ(query.m_request.m_state, 0u);
        }
    }
}

TEST(CQBusQueryBuildTest, LiteralIdentifyAndSumRequests)
{
    struct Case {
        std::uint32_t kind;
        bool bigEndian;
        Bytes expected;
    };
    // These literal frames fix the checksums independently of Frame: CRC16 0x38 0x03 for a
    // little-endian device and reversed for a big-endian one, XOR 0x25 for kind 1 and 0xDA for
    // kind 2.
    const Case cases[] = {
        {0, false, {0x50, 0x05, 0x20, 0x38, 0x03}},
        {0, true, {0x50, 0x05, 0x20, 0x03, 0x38}},
        {1, false, {0x50, 0x05, 0x20, 0x25}},
        {2, false, {0x50, 0x05, 0x20, 0xDA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CQBusQuery query;
        SetDevice(query, c.kind, 0, c.bigEndian);
        query.m_request.m_address = 5;
        query.m_request.m_function = 0x20;
        int last = 0;
        EXPECT_EQ(Build(query, last), c.expected);
    }
}

TEST(CQBusQueryBuildTest, RefusedRequestsEmitNothing)
{
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::function<void(CQBusPacket&)> fill;
    };
    const Case cases[] = {
        {"UnknownFunction", 0, [](CQBusPacket& rq) { rq.m_function = 0x30; }},
        {"DeviceRefusalIsNoRequest", 0, [](CQBusPacket& rq) { rq.m_function = 0xF0; }},
        {"UnknownChecksumKind", 4, [](CQBusPacket& rq) { rq.m_function = 0x20; }},
        {"WriteAboveDataArea", 0,
         [](CQBusPacket& rq) {
             rq.m_function = 0x03;
             // This is one 8-byte element more than the 1024 bytes LargestWriteThatFitsIsSentWhole
             // still sends.
             rq.m_count = 129;
             rq.m_type = 9;    // 1032 bytes
         }},
        {"IndexWriteAboveDataArea", 0,
         [](CQBusPacket& rq) {
             rq.m_function = 0x27;
             // 255 six-byte type 8 elements would need 1530 data bytes.
             rq.m_count = 255;
             rq.m_type = 8;
         }},
        {"ReadWhoseReplyCannotFit", 0,
         [](CQBusPacket& rq) {
             // A read sends no data, but 200 six-byte elements (1200 bytes) could not come back in
             // one reply, so the request is already refused.
             rq.m_function = 0x12;
             rq.m_count = 200;
             rq.m_type = 8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQBusQuery query;
        SetDevice(query, c.kind, 0, false);
        query.m_request.m_address = 7;
        c.fill(query.m_request);
        // 0xAA is a marker: a refused call must leave the output byte untouched.
        std::uint8_t byte = 0xAA;
        // Each refusal happens on the very first call, before any byte, and leaves the request
        // idle.
        EXPECT_EQ(query.BuildPacketByte(byte), -1);
        EXPECT_EQ(byte, 0xAA);
        EXPECT_EQ(query.m_request.m_state, 0u);
    }
}

TEST(CQBusQueryBuildTest, LargestWriteThatFitsIsSentWhole)
{
    CQBusQuery query;
    SetDevice(query, 0, 1, false);
    query.m_request.m_address = 7;
    query.m_request.m_function = 0x43;
    query.m_request.m_count = 128;
    query.m_request.m_type = 9;    // 1024 bytes
    query.m_request.m_data.fill(0x5A);
    int last = 0;
    const Bytes built = Build(query, last);
    EXPECT_EQ(last, 2);
    // Start byte, address and function, four memory-address bytes, count and type, 1024 data bytes
    // and two CRC16 bytes: 1035 in all.
    EXPECT_EQ(built.size(), 1u + 2 + 4 + 2 + 1024 + 2);
}

// A query with a request already built for the device.
CQBusQuery Requested(std::uint32_t kind, bool bigEndian, std::uint8_t version,
                     const std::function<void(CQBusQuery&)>& fill)
{
    CQBusQuery query;
    SetDevice(query, kind, version, bigEndian);
    fill(query);
    int last = 0;
    // The build result is not checked here; the parse tests need only a query that now expects a
    // reply to this request.
    Build(query, last);
    return query;
}

TEST(CQBusQueryParseTest, ReadReplyInEveryKindAndOrder)
{
    for (const std::uint32_t kind : kAllKinds) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (bigEndian ? " big" : " little"));
            CQBusQuery query = Requested(kind, bigEndian, 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); });
            const Bytes address = bigEndian ? Bytes{0x56, 0x78} : Bytes{0x78, 0x56};
            // The reply echoes address, function, the 2-byte memory address in device order, count
            // 3 and type 2, then 3 × 2 = 6 data bytes.
            const Bytes reply =
                Frame(kind, bigEndian, Concat(Concat({0x07, 0x02}, address), {0x03, 0x02, 1, 2, 3, 4, 5, 6}));
            const ParseOutcome outcome = Parse(query, reply);
            EXPECT_EQ(outcome.result, 2);
            EXPECT_EQ(outcome.consumed, reply.size());
            EXPECT_EQ(query.m_reply.m_dataLength, 6u);
            EXPECT_EQ(query.m_reply.m_data[5], 6);
            // State 0 after a finished frame lets the next Parse start from the start byte.
            EXPECT_EQ(query.m_reply.m_state, 0u);

            Bytes corrupt = reply;
            // Flipping one bit of the last checksum byte must give -2 in every kind and order.
            corrupt.back() ^= 0x01;
            EXPECT_EQ(Parse(query, corrupt).result, -2);
        }
    }
}

TEST(CQBusQueryParseTest, CrcBytesAreCheckedInWireOrder)
{
    // The right two bytes in the other device's order are a wrong checksum.
    CQBusQuery query = Requested(0, false, 0, [](CQBusQuery& q) { q.m_request.m_address = 7; q.m_request.m_function = 0x22; });
    // Twenty filler bytes follow the geometry function; the two frames differ only in the order of
    // the CRC bytes.
    const Bytes covered = Concat({0x07, 0x22}, Bytes(20, 0x11));
    EXPECT_EQ(Parse(query, Frame(0, true, covered)).result, -2);
    EXPECT_EQ(Parse(query, Frame(0, false, covered)).result, 2);
}

struct ReplyCase {
    const char* name;
    std::uint8_t version;
    std::function<void(CQBusQuery&)> fill;    // request (and geometry) fields
    Bytes covered;
    int expected;
    std::size_t consumed;    // 0: the whole frame
};

void Identify(CQBusQuery& q, std::uint8_t address)
{
    q.m_request.m_address = address;
    q.m_request.m_function = 0x20;
}

void ChangeAddress(CQBusQuery& q)
{
    q.m_request.m_address = 3;
    q.m_request.m_function = 0x21;
    q.m_request.m_data[0] = 9;
}

void Records(CQBusQuery& q)
{
    q.m_request.m_address = 7;
    q.m_request.m_function = 0x23;
    q.m_request.m_recordNumber = 100;
    q.m_request.m_recordCount = 2;
    // The record size comes from the query, not from the reply, so 2 records of 2 bytes take 4
    // data bytes.
    q.m_archRecordSize = 2;
}

void ArchiveByTime(CQBusQuery& q)
{
    q.m_request.m_address = 7;
    q.m_request.m_function = 0x24;
    q.m_request.m_mode = 1;
    // The request asks for mode 1, yet the mode-2 replies below also pass, so the reply's own mode
    // byte decides what follows the date.
    q.m_request.m_recordCount = 4;
}

void IndexRequest(CQBusQuery& q, std::uint8_t function)
{
    q.m_request.m_address = 7;
    q.m_request.m_function = function;
    q.m_request.m_word1 = 0x10;
    q.m_request.m_word2 = 0x20;
    q.m_request.m_count = 1;
    q.m_request.m_type = 4;
}

Bytes Identity(std::uint8_t address)
{
    // An identify reply carries 32 bytes after address and function.
    return Concat({address, 0x20}, Bytes(32, 0x41));
}

const Bytes kDateTime = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// consumed counts from the start byte: address is byte 2 and function byte 3, so a version-0 read
// refused at 7 stops after the two memory-address bytes, count and type.
// ArchiveRecordProductDoesNotWrap stops at 18: start 1, address and function 2, mode 1, date 6,
// count 4, period 2 and record size 2.
const ReplyCase kReplyCases[] = {
    {"BroadcastIdentifyFromAnyAddress", 0, [](CQBusQuery& q) { Identify(q, 255); }, Identity(17), 2, 0},
    {"IdentifyAnsweredFromTheAddressAsked", 0, [](CQBusQuery& q) { Identify(q, 5); }, Identity(5), 2, 0},
    {"IdentifyAnsweredFromAnotherAddress", 0, [](CQBusQuery& q) { Identify(q, 5); }, Identity(6), -1, 2},
    {"ReadFromOtherAddress", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); },
     {0x08, 0x02, 0x78, 0x56, 0x03, 0x02}, -1, 2},
    {"AddressChangeAnsweredFromNewAddress", 0, ChangeAddress, {0x09, 0x21, 0x09}, 2, 0},
    {"AddressChangeAnsweredFromOldAddress", 0, ChangeAddress, {0x03, 0x21, 0x09}, -1, 2},
    // The address rule follows the low 7 bits of the function, as the builder and the parser do.
    {"BroadcastIdentifyWithBit7FromAnyAddress", 0,
     [](CQBusQuery& q) {
         Identify(q, 255);
         // Bit 7 is set on top of identify, so broadcast address 255 still accepts a reply from
         // any address.
         q.m_request.m_function = 0xA0;
     },
     Concat({17, 0xA0}, Bytes(32, 0x41)), 2, 0},
    {"AddressChangeWithBit7AnsweredFromNewAddress", 0,
     [](CQBusQuery& q) {
         ChangeAddress(q);
         q.m_request.m_function = 0xA1;
     },
     {0x09, 0xA1, 0x09}, 2, 0},
    {"OtherFunction", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); }, {0x07, 0x12}, -1, 3},
    {"UnknownFunction", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); }, {0x07, 0x31}, -1, 3},
    {"EchoedAddressDiffers", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); },
     {0x07, 0x02, 0x79, 0x56}, -1, 5},
    {"EchoedCountDiffers", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); },
     {0x07, 0x02, 0x78, 0x56, 0x02, 0x02}, -1, 7},
    {"InvalidType", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); },
     {0x07, 0x02, 0x78, 0x56, 0x03, 0x07}, -1, 7},
    {"WriteReplyCountIsNotChecked", 0,
     [](CQBusQuery& q) {
         MemoryRead(q.m_request, 0x03);
         // The count echo of a 0x03 reply is not compared, so 9 is accepted against 1; the type
         // echo still is, as WriteReplyTypeDiffers shows.
         q.m_request.m_count = 1;
     },
     {0x07, 0x03, 0x78, 0x56, 0x09, 0x02}, 2, 0},
    {"WriteReplyTypeDiffers", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x03); },
     {0x07, 0x03, 0x78, 0x56, 0x03, 0x03}, -1, 7},
    {"DeviceRefusedRequestChecksum", 0, [](CQBusQuery& q) { MemoryRead(q.m_request, 0x02); }, {0x07, 0xF0}, -3, 0},
    {"RecordsByNumber", 1, Records, {0x07, 0x23, 100, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4}, 2, 0},
    {"RecordNumberDiffers", 1, Records, {0x07, 0x23, 101, 0, 0, 0}, -1, 7},
    {"RecordsAboveDataAreaRefusedAtCount", 1, Records, {0x07, 0x23, 100, 0, 0, 0, 0x01, 0x02, 0, 0, 0}, -1, 11},
    // 0x80000001 records of 2 bytes wrap to 2 bytes in 32-bit arithmetic.
    {"RecordCountProductDoesNotWrap", 1, Records, {0x07, 0x23, 100, 0, 0, 0, 0x01, 0, 0, 0x80, 1, 2}, -1, 11},
    {"ArchiveNoRecordsEndsAfterCount", 4, ArchiveByTime,
     Concat(Concat({0x07, 0x24, 0x01}, kDateTime), {0xFF, 0xFF, 0xFF, 0xFF}), 2, 0},
    {"ArchiveRecords", 4, ArchiveByTime,
     Concat(Concat({0x07, 0x24, 0x01}, kDateTime), {2, 0, 0, 0, 0x3C, 0, 3, 0, 1, 2, 3, 4, 5, 6}), 2, 0},
    // 0x20000 records of 0x8000 bytes wrap to 0 bytes in 32-bit arithmetic.
    {"ArchiveRecordProductDoesNotWrap", 4, ArchiveByTime,
     Concat(Concat({0x07, 0x24, 0x01}, kDateTime), {0, 0, 2, 0, 0x3C, 0, 0x00, 0x80}), -1, 18},
    {"ArchiveModeWithHighBits", 4, ArchiveByTime, {0x07, 0x24, 0x09}, -1, 4},
    {"StructureEndMarkerHasNoData", 4, ArchiveByTime,
     Concat(Concat({0x07, 0x24, 0x02}, kDateTime), {0xFF, 0xFF, 0x00, 0x00}), 2, 0},
    {"StructureItem", 4, ArchiveByTime,
     Concat(Concat({0x07, 0x24, 0x02}, kDateTime), {0x00, 0x00, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8}), 2, 0},
    {"VariableListAbsentCarriesWordAsData", 4, [](CQBusQuery& q) { IndexRequest(q, 0x25); },
     {0x07, 0x25, 0xFF, 0xFF, 0x34, 0x12}, 2, 0},
    {"VariableListAboveDataAreaRefused", 4, [](CQBusQuery& q) { IndexRequest(q, 0x25); },
     {0x07, 0x25, 0x10, 0x00, 49, 0x00}, -1, 7},
    {"VariableListFirstIndexDiffers", 4, [](CQBusQuery& q) { IndexRequest(q, 0x25); },
     {0x07, 0x25, 0x11, 0x00}, -1, 5},
    {"ReadByIndexAbsent", 4, [](CQBusQuery& q) { IndexRequest(q, 0x26); }, {0x07, 0x26, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 0},
    {"ReadByIndexTakesCountAndType", 4, [](CQBusQuery& q) { IndexRequest(q, 0x26); },
     {0x07, 0x26, 0x10, 0x00, 0x01, 0x00, 2, 2, 1, 2, 3, 4}, 2, 0},
    {"ReadByIndexAboveDataAreaRefusedAtType", 4, [](CQBusQuery& q) { IndexRequest(q, 0x26); },
     {0x07, 0x26, 0x10, 0x00, 0x01, 0x00, 200, 9, 1, 2}, -1, 9},
    {"WriteByIndexSecondWordDiffers", 4, [](CQBusQuery& q) { IndexRequest(q, 0x27); },
     {0x07, 0x27, 0x10, 0x00, 0x21, 0x00}, -1, 7},
    {"WriteByIndexEchoed", 4, [](CQBusQuery& q) { IndexRequest(q, 0x27); },
     {0x07, 0x27, 0x10, 0x00, 0x20, 0x00, 1, 4}, 2, 0},
};

TEST(CQBusQueryParseTest, RepliesAreCheckedAgainstTheirRequest)
{
    // Every case builds its request for a kind-0 little-endian device and asserts the build
    // finished before parsing. For example, RecordsAboveDataAreaRefusedAtCount sends 0x0201
    // records of 2 bytes, 1026 bytes and more than the 1024 the largest write carries, and is
    // refused at byte 11: start 1, address and function 2, record number 4, count 4.
    for (const ReplyCase& c : kReplyCases) {
        SCOPED_TRACE(c.name);
        CQBusQuery query;
        SetDevice(query, 0, c.version, false);
        c.fill(query);
        int last = 0;
        Build(query, last);
        ASSERT_EQ(last, 2);
        const Bytes frame = Frame(0, false, c.covered);
        const ParseOutcome outcome = Parse(query, frame);
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(outcome.consumed, c.consumed == 0 ? frame.size() : c.consumed);
        // Whatever the outcome, the reply state must be back at 0.
        EXPECT_EQ(query.m_reply.m_state, 0u);
    }
}

TEST(CQBusQueryParseTest, IdleZerosAreSkippedAndOtherBytesRefused)
{
    CQBusQuery query = Requested(0, false, 0, [](CQBusQuery& q) { Identify(q, 5); });
    const Bytes frame = Frame(0, false, Identity(5));
    // Leading 0x00 bytes are skipped while idle but counted, so 3 extra bytes are consumed and the
    // frame still completes.
    const ParseOutcome withZeros = Parse(query, Concat({0x00, 0x00, 0x00}, frame));
    EXPECT_EQ(withZeros.result, 2);
    EXPECT_EQ(withZeros.consumed, frame.size() + 3);

    // Any other byte before the start byte is refused at once.
    const ParseOutcome stray = Parse(query, Concat({0x13}, frame));
    EXPECT_EQ(stray.result, -1);
    EXPECT_EQ(stray.consumed, 1u);
}

TEST(CQBusQueryParseTest, FurtherPacketStartsClean)
{
    // A second packet of one reply must not inherit the first one's data length.
    CQBusQuery query = Requested(0, false, 4, ArchiveByTime);
    // The first packet holds one record of 2 bytes; the second is an end marker with count
    // 0xFFFFFFFF and must report length 0, not the 2 left from before.
    EXPECT_EQ(Parse(query, Frame(0, false, Concat(Concat({0x07, 0x24, 0x01}, kDateTime),
                                                  {1, 0, 0, 0, 0x3C, 0, 2, 0, 9, 9}))).result, 2);
    EXPECT_EQ(query.m_reply.m_dataLength, 2u);
    EXPECT_EQ(Parse(query, Frame(0, false, Concat(Concat({0x07, 0x24, 0x01}, kDateTime),
                                                  {0xFF, 0xFF, 0xFF, 0xFF}))).result, 2);
    EXPECT_EQ(query.m_reply.m_dataLength, 0u);
    EXPECT_EQ(query.m_reply.m_recordCount, 0xFFFFFFFFu);
}

TEST(CQBusQueryParseTest, BigEndianFieldsAndElementsComeBackInHostOrder)
{
    {
        // With kind 2 on a big-endian device, day, half-seconds, record count, period and record
        // size arrive most significant first and read in host order after ReplyToHostOrder.
        CQBusQuery query = Requested(2, true, 4, ArchiveByTime);
        const Bytes covered = {0x07, 0x24, 0x01, 0xA1, 0xB2, 0x00, 0xC0, 0xFF, 0xEE,
                               0, 0, 0, 1, 0x00, 0x3C, 0x00, 0x03, 7, 8, 9};
        ASSERT_EQ(Parse(query, Frame(2, true, covered)).result, 2);
        query.ReplyToHostOrder();
        EXPECT_EQ(query.m_reply.m_dateDay, 0xA1B2);
        EXPECT_EQ(query.m_reply.m_dateHalfSeconds, 0x00C0FFEEu);
        EXPECT_EQ(query.m_reply.m_recordCount, 1u);
        EXPECT_EQ(query.m_reply.m_period, 0x3C);
        EXPECT_EQ(query.m_reply.m_recordSize, 3);
        EXPECT_EQ(query.m_reply.m_data[0], 7);    // record bytes travel as they are
    }
    {
        CQBusQuery query = Requested(0, true, 4, [](CQBusQuery& q) { IndexRequest(q, 0x26); });
        // Two type 8 elements, each turned back as a 2-byte part and a 4-byte part, mirroring the
        // build case.
        const Bytes covered = {0x07, 0x26, 0x00, 0x10, 0x00, 0x20, 2, 8, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D,
                               0x03, 0x04, 0x1A, 0x1B, 0x1C, 0x1D};
        ASSERT_EQ(Parse(query, Frame(0, true, covered)).result, 2);
        query.ReplyToHostOrder();
        EXPECT_EQ(query.m_reply.m_word1, 0x10);
        EXPECT_EQ(query.m_reply.m_word2, 0x20);
        const Bytes host(query.m_reply.m_data.begin(), query.m_reply.m_data.begin() + 12);
        EXPECT_EQ(host, (Bytes{0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x1D, 0x1C, 0x1B, 0x1A}));
    }
    {
        CQBusQuery query = Requested(0, true, 4, [](CQBusQuery& q) {
            q.m_request.m_address = 7;
            q.m_request.m_function = 0x24;
            q.m_request.m_mode = 2;
        });
        // A mode-2 structure item with words 3 and 0xFFFF, then 8 data bytes of which only the
        // third and fourth are turned: 0x00 0x05 becomes 0x05 0x00.
        const Bytes covered = {0x07, 0x24, 0x02, 0, 1, 0, 0, 0, 2, 0x00, 0x03, 0xFF, 0xFF,
                               1, 2, 0x00, 0x05, 3, 4, 5, 6};
        ASSERT_EQ(Parse(query, Frame(0, true, covered)).result, 2);
        query.ReplyToHostOrder();
        EXPECT_EQ(query.m_reply.m_wordA, 3);
        const Bytes host(query.m_reply.m_data.begin(), query.m_reply.m_data.begin() + 8);
        EXPECT_EQ(host, (Bytes{1, 2, 0x05, 0x00, 3, 4, 5, 6}));
    }
}

} // namespace
