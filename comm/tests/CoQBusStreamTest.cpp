// The whole stack over a pseudo-terminal whose far end never goes quiet: a GPS receiver's sentences, start bytes,
// random bytes, a plausible reply header followed by garbage, each paced as a 9,600 or 115,200 bit/s line or as fast
// as the terminal takes them.
#include "comm/CoQBus.h"

#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/ProtocolResult.h"
#include "testing/linestream/CStreamingLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>

using namespace ProtocolResult;

namespace {

using Content = CLineStream::Content;
using Clock = std::chrono::steady_clock;

// Beyond this a receive counts as hung: the line is quieted, so that a failing test still ends, and the test fails. A
// receive that ends by itself ends while the line still carries its stream. How long past its time-out and grace it
// takes to read what came within them is the machine's pace, not the line's, and is only reported here; the bounds
// themselves are checked on a clock of the tests' own (CoQBusReplyLoop).
constexpr auto kHang = std::chrono::seconds(20);

// The stack of one test over the streaming line: port, UART and bus, the broadcast identification sent.
struct StreamStack {
    explicit StreamStack(CStreamingLine& line)
    {
        port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        uart.AttachPort(&port);
        bus.SetConnection(&uart);
    }
    ~StreamStack() { bus.SetConnection(nullptr); }

    // Sends the identification request to every logger, as the search does.
    void SendIdentification()
    {
        bus.PrepareQuery(CQBusDeviceEntry{});
        bus.GetQuery().m_request.m_address = CoQBus::kBroadcastAddress;
        bus.GetQuery().m_request.m_function = 0x20;
        ASSERT_EQ(RES_OK, bus.SendPacket());
    }

    CoSerialPort port;
    CoUART uart;
    CoQBus bus;
};

// Runs one receive on a thread of its own. When it has not come back within kHang the line goes quiet (which ends
// even a receive that waits for quiet) and the test fails; `elapsed` gets the receive's time.
std::uint8_t ReceiveWithinHangLimit(CoQBus& bus, CStreamingLine& line, Clock::duration& elapsed)
{
    const auto start = Clock::now();
    auto receive = std::async(std::launch::async, [&bus, start, &elapsed] {
        const std::uint8_t result = bus.ReceivePacket(nullptr);
        elapsed = Clock::now() - start;
        return result;
    });
    if (receive.wait_for(kHang) != std::future_status::ready) {
        ADD_FAILURE() << "the receive was still running after " << kHang.count() << " s";
        line.Quiet();
    }
    return receive.get();
}

}  // namespace

// Reproduces a search and an identity check that never ended while a port's far end kept writing: a receive ends at
// its time-out (plus the grace of a packet under way) whatever the line carries, and a foreign stream is never taken
// for a reply. A GPS receiver's burst once a second ends each receive at its time-out too, as another device's
// traffic whether the time-out falls into a burst or into the quiet after it.
TEST(CoQBusStream, AReceiveEndsWithinItsTimeOutWhateverTheLineCarries)
{
    const struct {
        const char* name;
        CLineStream::Options stream;
        int receives;
        // The stream never begins an answer to the identification: every receive hears only another device.
        bool onlyForeign;
    } cases[] = {
        {"NMEA at 9,600 bit/s", {Content::Nmea, 960, false}, 1, true},
        {"NMEA at 115,200 bit/s", {Content::Nmea, 11520, false}, 1, true},
        {"NMEA as fast as the terminal takes it", {Content::Nmea, 0, false}, 1, true},
        {"start bytes at 9,600 bit/s", {Content::StartBytes, 960, false}, 1, true},
        {"start bytes at 115,200 bit/s", {Content::StartBytes, 11520, false}, 1, true},
        {"start bytes as fast as the terminal takes them", {Content::StartBytes, 0, false}, 1, true},
        {"random bytes at 9,600 bit/s", {Content::RandomBytes, 960, false}, 1, false},
        {"random bytes at 115,200 bit/s", {Content::RandomBytes, 11520, false}, 1, false},
        {"random bytes as fast as the terminal takes them", {Content::RandomBytes, 0, false}, 1, false},
        {"a reply header, then garbage at 9,600 bit/s", {Content::ReplyHeaderThenGarbage, 960, false}, 1, false},
        {"a reply header, then garbage at 115,200 bit/s", {Content::ReplyHeaderThenGarbage, 11520, false}, 1, false},
        {"a reply header, then garbage as fast as the terminal takes it", {Content::ReplyHeaderThenGarbage, 0, false},
         1, false},
        {"a GPS receiver's burst once a second", {Content::Nmea, 960, true, 0}, 3, true},
        // The first burst 1.1 s after the start: the first reply's time-out falls into the quiet after it.
        {"a GPS receiver's burst once a second, asked in the quiet", {Content::Nmea, 960, true, 1100}, 2, true},
    };
    Clock::duration longest{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamingLine line(c.stream);
        StreamStack stack(line);
        const std::chrono::milliseconds limit(stack.bus.GetReplyTimeout() + CoQBus::ReplyGraceMs(stack.uart));
        for (int i = 0; i < c.receives; ++i) {
            ASSERT_NO_FATAL_FAILURE(stack.SendIdentification());
            Clock::duration elapsed{};
            const std::uint8_t result = ReceiveWithinHangLimit(stack.bus, line, elapsed);
            if (c.onlyForeign) {
                EXPECT_EQ(RES_NO_RESPONSE, result);
                EXPECT_TRUE(stack.bus.HeardForeignTraffic());
            } else {
                EXPECT_TRUE(result == RES_BAD_FORMAT || result == RES_RX_CHECKSUM || result == RES_NO_RESPONSE)
                    << static_cast<int>(result);
            }
            longest = std::max(longest, elapsed);
            std::cout << c.name << ": result " << static_cast<int>(result) << " after "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms (time-out and grace "
                      << limit.count() << " ms)\n";
        }
        EXPECT_GT(line.ReceivedByteCount(), 0u) << "the request reached the line";
    }
    RecordProperty("longestReceiveMs",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
}

// The owner's stop ends a receive on a streaming line at once, long before a time-out of a minute.
TEST(CoQBusStream, AStopEndsAReceiveOnAStreamingLine)
{
    CStreamingLine line({Content::Nmea, 11520, false});
    StreamStack stack(line);
    stack.bus.SetReplyTimeout(60000);
    std::atomic<bool> stop{false};
    stack.bus.SetStopRequest([&stop] { return stop.load(); });
    ASSERT_NO_FATAL_FAILURE(stack.SendIdentification());
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    Clock::duration elapsed{};
    EXPECT_NE(RES_OK, ReceiveWithinHangLimit(stack.bus, line, elapsed));
    stopper.join();
    std::cout << "receive stopped after " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
              << " ms\n";
}
