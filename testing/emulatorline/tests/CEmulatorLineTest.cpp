// The buffered serial port against the logger emulator over a pseudo-terminal.
#include "testing/emulatorline/CEmulatorLine.h"

#include "comm/CSerialException.h"
#include "comm/CoSerialPort.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/pty/ProcessResources.h"
#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Identification of the logger at address 5, checksum kind 0.
const Bytes kIdentify = {0x50, 0x05, 0x20, 0x38, 0x03};

// One logger at address 5 with checksum kind 0, the address and kind kIdentify is built for.
void AddLogger(CLoggerEmulator& emulator)
{
    CEmuIdentity identity;
    identity.name = "TL-4";
    emulator.AddDevice(5, identity, 0);
}

// A separate emulator with the same logger answers the request directly, giving the expected bytes
// without a line or a port.
Bytes ExpectedReply(const Bytes& request)
{
    CLoggerEmulator reference;
    AddLogger(reference);
    return reference.Receive(request);
}

// Records the port's own log.
struct LogText {
    // Appends each logged line under the mutex, since the port may log from another thread. The
    // destructor clears the callback, so no line reaches a destroyed LogText. Declared after the
    // port, it is destroyed first.
    explicit LogText(CLoggable& object) : object(object)
    {
        object.GetLogger().SetCallback([this](std::wstring line) {
            std::lock_guard lock(mutex);
            text += line;
        });
    }
    ~LogText() { object.GetLogger().SetCallback(nullptr); }
    bool Has(const std::wstring& marker)
    {
        std::lock_guard lock(mutex);
        return text.find(marker) != std::wstring::npos;
    }
    CLoggable& object;
    std::mutex mutex;
    std::wstring text;
};

}  // namespace

class CEmulatorLineExchange : public testing::TestWithParam<std::tuple<bool, bool>>
{
};

// Two exchanges per line. Reading exactly the expected size and then finding no bytes left shows
// that the echo, when on, never reaches the reader.
TEST_P(CEmulatorLineExchange, ReplyReachesTheReaderWholeAndAlone)
{
    const auto [echo, paced] = GetParam();
    CLoggerEmulator emulator;
    AddLogger(emulator);
    CEmulatorLine line(emulator, {.echo = echo, .pace9600 = paced, .streamAfterCut = std::nullopt});
    CoSerialPort port;
    port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    LogText log(port);

    const Bytes expected = ExpectedReply(kIdentify);
    ASSERT_FALSE(expected.empty());
    for (int exchange = 0; exchange < 2; ++exchange) {
        SCOPED_TRACE(exchange);
        // Both buffers are cleared so each exchange starts empty.
        port.ClearTx();
        port.ClearRx();
        ASSERT_EQ(port.PutTx(kIdentify.data(), static_cast<std::uint32_t>(kIdentify.size())), kIdentify.size());
        port.WaitTxReady(500);
        Bytes reply(expected.size());
        reply.resize(port.GetRx(reply.data(), static_cast<std::uint32_t>(reply.size())));
        EXPECT_EQ(reply, expected);
        EXPECT_EQ(port.GetRxCount(), 0u) << "bytes left over after the reply";
    }
    // One request per exchange reached the emulator.
    EXPECT_EQ(emulator.RequestCount(), 2u);
    EXPECT_TRUE(emulator.Unexpected().empty());
    // On a line without echo the reply starts like the request; the echo check ends in error 1 or 2,
    // depending on how the bytes were split between reads.
    EXPECT_EQ(log.Has(L"<echo - ok> "), echo);
    EXPECT_EQ(log.Has(L"<echo - err"), !echo);
}

// Names each instance from the two flags, for example EchoUnpaced.
INSTANTIATE_TEST_SUITE_P(Lines, CEmulatorLineExchange, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "Echo" : "NoEcho") +
                                    (std::get<1>(info.param) ? "Paced" : "Unpaced");
                         });

// Counts descriptors and threads before the scope and after it. After HangUp the port must go
// inactive, be closed, and refuse to reopen.
TEST(CEmulatorLine, HangUpEndsThePortAndNothingIsLeftBehind)
{
    const std::size_t descriptors = CountOpenDescriptors();
    const std::size_t threads = CountThreads();
    {
        CLoggerEmulator emulator;
        AddLogger(emulator);
        CEmulatorLine line(emulator, {.echo = true, .pace9600 = false, .streamAfterCut = std::nullopt});
        CoSerialPort port;
        port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        ASSERT_TRUE(port.IsActive());
        line.HangUp();
        EXPECT_TRUE(WaitUntil([&] { return !port.IsActive(); }));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_THROW(port.Reopen(), CSerialException);
    }
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    EXPECT_EQ(CountThreads(), threads);
}

// The line holds a reply after its first bytes until the test lets it go on, and then sends the rest.
TEST(CEmulatorLine, AHeldReplyGoesOnOnceReleased)
{
    CLoggerEmulator emulator;
    AddLogger(emulator);
    CEmulatorLine line(emulator, {.echo = true, .pace9600 = false, .streamAfterCut = std::nullopt});
    CoSerialPort port;
    port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    const Bytes expected = ExpectedReply(kIdentify);
    // The emulator is told to hold the identify reply before any request goes out.
    emulator.HoldLine({0x20, std::nullopt, 0, 5});

    ASSERT_EQ(port.PutTx(kIdentify.data(), static_cast<std::uint32_t>(kIdentify.size())), kIdentify.size());
    port.WaitTxReady(500);
    // Waits until the line holds and exactly five reply bytes have reached the port.
    ASSERT_TRUE(WaitUntil([&] { return line.IsHolding() && port.GetRxCount() == 5; }));
    line.ReleaseHold();
    Bytes reply(expected.size());
    reply.resize(port.GetRx(reply.data(), static_cast<std::uint32_t>(reply.size())));
    EXPECT_EQ(reply, expected);
    // After the release the whole reply arrives and the line no longer holds.
    EXPECT_FALSE(line.IsHolding());
}
