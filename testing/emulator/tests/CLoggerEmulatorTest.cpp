// The emulated line on its own, with literal request and reply bytes.
#include "testing/emulator/CLoggerEmulator.h"

#include "testing/emulator/EmuChecksum.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A request or reply as a device of that format frames it.
Bytes Framed(const Bytes& covered, std::uint8_t kind = 0, bool bigEndian = false)
{
    // The 0x50 start byte stays outside the checksum; kind picks the checksum and bigEndian its
    // byte order.
    Bytes frame = {0x50};
    frame.insert(frame.end(), covered.begin(), covered.end());
    const Bytes checksum = EmuChecksumBytes(kind, bigEndian, covered);
    frame.insert(frame.end(), checksum.begin(), checksum.end());
    return frame;
}

Bytes Concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

CEmuIdentity Identity(std::uint8_t protocolVersion = 0, bool bigEndian = false)
{
    CEmuIdentity identity;
    identity.name = "TL-4";
    identity.version = "2.1";
    identity.protocolVersion = protocolVersion;
    identity.bigEndian = bigEndian;
    return identity;
}

TEST(CEmuChecksumTest, KnownVectors)
{
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Kind 0 gives two bytes whose order bigEndian reverses; kinds 1, 2 and 3 give one byte each;
    // kind 4 adds no checksum.
    EXPECT_EQ(EmuChecksumBytes(0, false, digits), (Bytes{0x4B, 0x37}));
    EXPECT_EQ(EmuChecksumBytes(0, true, digits), (Bytes{0x37, 0x4B}));
    EXPECT_EQ(EmuChecksumBytes(3, false, digits), (Bytes{0x0B}));
    EXPECT_EQ(EmuChecksumBytes(2, false, Bytes{0x05, 0x20}), (Bytes{0xDA}));
    EXPECT_EQ(EmuChecksumBytes(1, false, Bytes{0x05, 0x20}), (Bytes{0x25}));
    EXPECT_TRUE(EmuChecksumBytes(4, false, digits).empty());
}

TEST(CEmuIdentityTest, RecordLayout)
{
    CEmuIdentity identity = Identity(5, true);
    identity.virtualDevice = true;
    // The name starts at byte 0, padded with zeros; byte 20 is zero, byte 21 is set from protocol
    // version 5 with the big-endian and virtual flags, and the version string starts at byte 22.
    const auto record = identity.Record();
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "TL-4");
    EXPECT_EQ(record[4], 0);
    EXPECT_EQ(record[20], 0);
    EXPECT_EQ(record[21], 0xC5);
    EXPECT_EQ(std::string(record.begin() + 22, record.begin() + 25), "2.1");

    identity.withInfoByte = false;
    identity.version = "123456789012345";    // cut at the end of the record
    // Without the info byte the version starts at byte 20, and only 12 characters fit, so the
    // record is 32 bytes long.
    const auto bare = identity.Record();
    EXPECT_EQ(std::string(bare.begin() + 20, bare.end()), "123456789012");
}

TEST(CLoggerEmulatorTest, AnswersIdentifyToItsAddressAndBroadcast)
{
    CLoggerEmulator line;
    line.AddDevice(5, Identity(), 0);
    const auto record = Identity().Record();
    const Bytes expected = Framed(Concat({0x05, 0x20}, Bytes(record.begin(), record.end())));

    // 0x38 and 0x03 are the kind-0 checksum of {0x05, 0x20} written out; the reply is address 5,
    // function 0x20 and the identity record.
    EXPECT_EQ(line.Receive(Bytes{0x50, 0x05, 0x20, 0x38, 0x03}), expected);
    // A request to 0xFF gets the same reply, still carrying address 5.
    EXPECT_EQ(line.Receive(Framed({0xFF, 0x20})), expected);
    EXPECT_TRUE(line.Receive(Framed({0x06, 0x20})).empty());
    // The request to address 6 goes unanswered, is not counted, and is noted in Unexpected.
    EXPECT_EQ(line.RequestCount(), 2u);
    EXPECT_EQ(line.Unexpected(), std::vector<std::string>{"request to address 6, which no device has"});
}

TEST(CLoggerEmulatorTest, RequestSplitAcrossCallsAndAfterStrayBytes)
{
    CLoggerEmulator line;
    line.AddDevice(5, Identity(), 0);
    // 0x00 and 0x13 before the 0x50 are skipped, and no reply comes until the last checksum byte
    // arrives.
    EXPECT_TRUE(line.Receive(Bytes{0x00, 0x13, 0x50, 0x05}).empty());
    EXPECT_TRUE(line.Receive(Bytes{0x20, 0x38}).empty());
    EXPECT_FALSE(line.Receive(Bytes{0x03}).empty());
    // All seven bytes are counted, the stray ones included.
    EXPECT_EQ(line.ReceivedByteCount(), 7u);
}

TEST(CLoggerEmulatorTest, WrongRequestChecksumGetsF0Reply)
{
    struct Case {
        std::uint8_t kind;
        bool bigEndian;
    };
    for (const Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(int(c.kind));
        CLoggerEmulator line;
        line.AddDevice(5, Identity(1, c.bigEndian), c.kind);
        Bytes request = Framed({0x05, 0x20}, c.kind, c.bigEndian);
        // Flipping one bit of the last checksum byte makes the checksum wrong for every kind.
        request.back() ^= 0x01;
        // The refusal is function 0xF0 after the device address, framed in the device's own kind
        // and byte order; the refused request is not counted.
        EXPECT_EQ(line.Receive(request), Framed({0x05, 0xF0}, c.kind, c.bigEndian));
        EXPECT_EQ(line.RequestCount(), 0u);
    }
}

TEST(CLoggerEmulatorTest, RequestInAnotherKindIsRefusedAndItsTailIgnored)
{
    // A sum-8 device reads a CRC-16 request one byte short: the F0 reply, then the last CRC byte
    // is a stray byte on an idle line.
    CLoggerEmulator line;
    line.AddDevice(5, Identity(), 2);
    EXPECT_EQ(line.Receive(Bytes{0x50, 0x05, 0x20, 0x38, 0x03}), Framed({0x05, 0xF0}, 2));
    // A correct sum-8 frame afterwards is answered, so the leftover byte ahead of 0x50 does not
    // block the next request.
    EXPECT_FALSE(line.Receive(Framed({0x05, 0x20}, 2)).empty());
}

TEST(CLoggerEmulatorTest, AddressChangeAnswersFromNewAddress)
{
    CLoggerEmulator line;
    line.AddDevice(3, Identity(), 0);
    // Function 0x21 carries the new address, and the reply already comes from address 9.
    EXPECT_EQ(line.Receive(Framed({0x03, 0x21, 0x09})), Framed({0x09, 0x21, 0x09}));
    EXPECT_EQ(line.WithDevice(9, [](CEmuLogger& device) { return device.Address(); }), 9);
    // The old address 3 now gets silence.
    EXPECT_TRUE(line.Receive(Framed({0x03, 0x20})).empty());

    // 247 lies outside 1..246, so there is no reply and Unexpected gains an entry.
    EXPECT_TRUE(line.Receive(Framed({0x09, 0x21, 0xF7})).empty());
    EXPECT_EQ(line.Unexpected().back(), "address 9: address change to 247, expected 1..246");
}

TEST(CLoggerEmulatorTest, MemoryWriteThenReadInEachArea)
{
    struct Case {
        std::uint8_t write;
        std::uint8_t read;
        std::uint8_t protocolVersion;
        bool bigEndian;
        Bytes address;    // as on the line
    };
    // Addresses take two bytes for 0x03 on version 0 and four bytes for version 1 or for 0x13 and
    // 0x43, ordered by bigEndian; the value is always 0x1234.
    const Case cases[] = {
        {0x03, 0x02, 0, false, {0x34, 0x12}},
        {0x03, 0x02, 0, true, {0x12, 0x34}},
        {0x03, 0x02, 1, false, {0x34, 0x12, 0x00, 0x00}},
        {0x13, 0x12, 0, false, {0x34, 0x12, 0x00, 0x00}},
        {0x43, 0x42, 0, true, {0x00, 0x00, 0x12, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.write));
        CLoggerEmulator line;
        line.AddDevice(7, Identity(c.protocolVersion, c.bigEndian), 1);
        const Bytes head = Concat({0x07, c.write}, c.address);
        const Bytes written = {0xA1, 0xA2, 0xA3, 0xA4};
        // The write carries a count of 2 elements of type 2 (4 bytes) and then the data; the reply
        // echoes the header without the data.
        EXPECT_EQ(line.Receive(Framed(Concat(Concat(head, {0x02, 0x02}), written), 1, c.bigEndian)),
                  Framed(Concat(head, {0x02, 0x02}), 1, c.bigEndian));

        const Bytes readHead = Concat({0x07, c.read}, c.address);
        // A read of 4 bytes of type 0 returns the written bytes after the echoed header.
        EXPECT_EQ(line.Receive(Framed(Concat(readHead, {0x04, 0x00}), 1, c.bigEndian)),
                  Framed(Concat(Concat(readHead, {0x04, 0x00}), written), 1, c.bigEndian));
        Bytes stored;
        // Memory areas are keyed by the read function code, so the bytes land in the area that
        // 0x02, 0x12 or 0x42 reads back from.
        line.WithDevice(7, [&](CEmuLogger& device) { device.Memory(c.read).Read(0x1234, 4, stored); });
        EXPECT_EQ(stored, written);
        EXPECT_TRUE(line.Unexpected().empty());
    }
}

TEST(CLoggerEmulatorTest, UnanswerableRequestsAreRecorded)
{
    CLoggerEmulator line;
    line.AddDevice(7, Identity(1), 0);
    line.WithDevice(7, [](CEmuLogger& device) { device.Memory(0x12) = CEmuMemory(16); });
    // Address 0x0E with count 4 reaches byte 18, beyond the 16-byte area set just above.
    EXPECT_TRUE(line.Receive(Framed({0x07, 0x12, 0x0E, 0, 0, 0, 0x04, 0x00})).empty());
    EXPECT_TRUE(line.Receive(Framed({0x07, 0x12, 0x00, 0, 0, 0, 0x01, 0x07})).empty());
    EXPECT_TRUE(line.Receive(Framed({0x07, 0x22})).empty());
    EXPECT_TRUE(line.Receive(Framed({0x07, 0x31})).empty());
    const std::vector<std::string> expected = {
        "address 7: function 0x12: 4 bytes at 0x0E do not fit a memory area of 16 bytes",
        "address 7: function 0x12 with invalid element type 7",
        "address 7: function 0x22 is not emulated",
        "address 7: function 0x31 is no request; frame dropped",
    };
    EXPECT_EQ(line.Unexpected(), expected);
}

TEST(CLoggerEmulatorTest, FaultsApplyToRepliesInOrder)
{
    CLoggerEmulator line;
    line.AddDevice(5, Identity(), 2);
    // A sum-8 device; the request changes its address to its own address 5, so the reply equals
    // the request.
    const Bytes requestSum = Framed({0x05, 0x21, 0x05}, 2);
    const Bytes reply = Framed({0x05, 0x21, 0x05}, 2);
    Bytes corrupted = reply;
    corrupted.back() ^= 0xFF;

    // Queued faults are used one per reply in order: silence, an inverted last checksum byte,
    // leading bytes, and then a clean reply.
    line.QueueFault(CEmuFault::Silence());
    line.QueueFault(CEmuFault::CorruptChecksum());
    line.QueueFault(CEmuFault::Leading({0x00, 0x00, 0x7E}));
    EXPECT_TRUE(line.Receive(requestSum).empty());
    EXPECT_EQ(line.Receive(requestSum), corrupted);
    EXPECT_EQ(line.Receive(requestSum), Concat({0x00, 0x00, 0x7E}, reply));
    EXPECT_EQ(line.Receive(requestSum), reply);

    // The persistent fault silences every reply until ClearFaults removes it.
    line.SetPersistentFault(CEmuFault::Silence());
    EXPECT_TRUE(line.Receive(requestSum).empty());
    EXPECT_TRUE(line.Receive(requestSum).empty());
    line.ClearFaults();
    EXPECT_EQ(line.Receive(requestSum), reply);
}

TEST(CLoggerEmulatorTest, TwoDevicesShareTheLine)
{
    CLoggerEmulator line;
    line.AddDevice(1, Identity(), 0);
    line.AddDevice(2, Identity(), 0);
    // A second device at address 2 is refused.
    EXPECT_THROW(line.AddDevice(2, Identity(), 1), std::invalid_argument);
    // Each device changes only its own address; afterwards no device has address 2, so
    // WithDevice(2) throws.
    EXPECT_EQ(line.Receive(Framed({0x02, 0x21, 0x04})), Framed({0x04, 0x21, 0x04}));
    EXPECT_EQ(line.Receive(Framed({0x01, 0x21, 0x03})), Framed({0x03, 0x21, 0x03}));
    EXPECT_THROW(line.WithDevice(2, [](CEmuLogger&) {}), std::invalid_argument);
}

} // namespace
