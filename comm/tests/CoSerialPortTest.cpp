#include "comm/CoSerialPort.h"
#include "comm/CSerialException.h"
#include "testing/pty/CPseudoTerminalPair.h"
#include "testing/pty/ProcessResources.h"
#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects what a loggable object writes to its own log.
class LogCapture
{
public:
    explicit LogCapture(CLoggable& object) : m_object(object)
    {
        m_object.GetLogger().SetCallback([this](std::wstring text) {
            std::lock_guard lock(m_mutex);
            m_text += text;
        });
    }
    ~LogCapture() { m_object.GetLogger().SetCallback(nullptr); }

    std::wstring Text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    int Count(const std::wstring& marker)
    {
        const std::wstring text = Text();
        int count = 0;
        for (std::size_t at = text.find(marker); at != std::wstring::npos; at = text.find(marker, at + 1))
            ++count;
        return count;
    }

private:
    CLoggable& m_object;
    std::mutex m_mutex;
    std::wstring m_text;
};

void Open(CoSerialPort& port, const CPseudoTerminalPair& pair)
{
    port.OpenByName(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
}

Bytes ReadAll(CoSerialPort& port, std::uint32_t count)
{
    Bytes buffer(count + 16);
    buffer.resize(port.GetRx(buffer.data(), count));
    return buffer;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kRequest = {0x50, 0x01, 0x0A, 0x11, 0x7E};
const Bytes kReply = {0x51, 0x01, 0x0A, 0x02, 0x33, 0x44, 0x9C};

}  // namespace

// The echo check, fed chunk by chunk as the I/O thread would after the request went out.
TEST(CoSerialPort, EchoIsRemovedFromWhatTheReaderSees)
{
    const Bytes echoedByAnotherLogger = {0x50, 0x01, 0x0A, 0x02, 0x55, 0x66, 0x01};
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        Bytes readable;
        int echoOk, err1, err2, zeros;
    };
    const Case cases[] = {
        {"echo and reply", {Concat(kRequest, kReply)}, kReply, 1, 0, 0, 0},
        {"echo in pieces", {{0x50, 0x01}, {0x0A}, Concat({0x11, 0x7E}, kReply)}, kReply, 1, 0, 0, 0},
        {"leading zeros", {Concat(Concat({0x00, 0x00}, kRequest), kReply)}, kReply, 1, 0, 0, 2},
        {"leading zeros in a chunk of their own", {{0x00}, Concat(kRequest, kReply)}, kReply, 1, 0, 0, 1},
        {"no echo, wrong first byte", {kReply}, kReply, 0, 0, 1, 0},
        {"no echo, reply starts like the request", {echoedByAnotherLogger}, echoedByAnotherLogger, 0, 1, 0, 0},
    };
    CPseudoTerminalPair pair;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoSerialPort port;
        Open(port, pair);
        LogCapture log(port);
        ASSERT_EQ(port.PutTx(kRequest.data(), 5), 5u);
        port.DoTxEmpty();
        EXPECT_EQ(pair.ReadMaster(5, 5000), kRequest);
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(port.GetRxCount(), 0u) << "readable before chunk " << i;
            port.OnRxData(c.chunks[i].data(), static_cast<std::uint32_t>(c.chunks[i].size()));
        }
        EXPECT_EQ(port.GetRxCount(), c.readable.size());
        EXPECT_EQ(ReadAll(port, 64), c.readable);
        EXPECT_EQ(log.Count(L"<echo - ok> "), c.echoOk);
        EXPECT_EQ(log.Count(L"<echo - err1>"), c.err1);
        EXPECT_EQ(log.Count(L"<echo - err2>  (Cnt "), c.err2);
        EXPECT_EQ(log.Count(L"+[0]"), c.zeros);
    }
}

// Reproduces settings reads that failed now and then with a bad checksum on a line without echo: a reply that began
// like the request left the echo check at its first differing byte, and once the reader, byte by byte, had come to
// that byte, the next chunk dropped it as line noise when it was a zero. Zeros are noise only ahead of the reply.
TEST(CoSerialPort, AZeroInsideTheReplyIsKeptWhereverTheReaderStands)
{
    const Bytes reply = {0x50, 0x01, 0x0A, 0x00, 0x33, 0x00, 0x00, 0x9C};
    CPseudoTerminalPair pair;
    for (std::size_t readFirst = 0; readFirst < reply.size(); ++readFirst) {
        SCOPED_TRACE("bytes read before the next chunk: " + std::to_string(readFirst));
        CoSerialPort port;
        Open(port, pair);
        ASSERT_EQ(port.PutTx(kRequest.data(), 5), 5u);
        port.DoTxEmpty();
        ASSERT_EQ(pair.ReadMaster(5, 5000), kRequest);
        // A byte a chunk, as on a paced line; the reader takes `readFirst` bytes once it can, one at a time.
        Bytes read;
        for (const std::uint8_t byte : reply) {
            port.OnRxData(&byte, 1);
            while (read.size() < readFirst && port.GetRxCount() > 0)
                read.push_back(ReadAll(port, 1).at(0));
        }
        const Bytes rest = ReadAll(port, 64);
        read.insert(read.end(), rest.begin(), rest.end());
        EXPECT_EQ(read, reply);
    }
}

TEST(CoSerialPort, IncompleteEchoKeepsTheReceivedBytesFromTheReader)
{
    CPseudoTerminalPair pair;
    CoSerialPort port;
    Open(port, pair);
    LogCapture log(port);
    port.PutTx(kRequest.data(), 5);
    port.DoTxEmpty();
    const Bytes part = {0x50, 0x01, 0x0A};
    port.OnRxData(part.data(), 3);
    EXPECT_EQ(port.GetRxCount(), 0u);
    EXPECT_EQ(ReadAll(port, 3), Bytes{});
    EXPECT_EQ(log.Count(L"<echo"), 0);
}

// Reproduces a hang: the I/O thread dropped leading zeros after the reader had counted them, and the
// reader then waited inside the Rx lock for bytes that were gone.
TEST(CoSerialPort, ReaderCopiesOnlyWhatTheRingStillHolds)
{
    // Counts like the port, then lets a chunk arrive before the reader copies, as the I/O thread can.
    class CLateChunkPort : public CoSerialPort
    {
    public:
        // The I/O thread calls this object's virtuals: it ends before this part is gone.
        ~CLateChunkPort() override { Close(); }
        std::uint32_t GetRxCount() override
        {
            const std::uint32_t count = CoSerialPort::GetRxCount();
            if (++m_calls == m_arriveAtCall)
                OnRxData(m_lateChunk.data(), static_cast<std::uint32_t>(m_lateChunk.size()));
            return count;
        }
        void ArriveAfterCount(int call, Bytes chunk)
        {
            m_calls = 0;
            m_arriveAtCall = call;
            m_lateChunk = std::move(chunk);
        }

    private:
        int m_calls = 0;
        int m_arriveAtCall = 0;
        Bytes m_lateChunk;
    };

    CPseudoTerminalPair pair;
    CLateChunkPort port;
    Open(port, pair);
    port.PutTx(kRequest.data(), 5);
    port.DoTxEmpty();
    ASSERT_EQ(pair.ReadMaster(5, 5000), kRequest);
    // Two zeros of the line turning around follow the echo; they are readable once the echo is matched.
    const Bytes echoAndZeros = Concat(kRequest, {0x00, 0x00});
    port.OnRxData(echoAndZeros.data(), static_cast<std::uint32_t>(echoAndZeros.size()));
    ASSERT_EQ(port.GetRxCount(), 2u);

    // GetRx counts twice (enough bytes, then how many to copy); the reply's first byte arrives after the
    // second count and the zeros ahead of it are dropped.
    port.ArriveAfterCount(2, {kReply[0]});
    std::future<Bytes> read = std::async(std::launch::async, [&] { return ReadAll(port, 2); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "GetRx hangs";
    EXPECT_EQ(read.get(), Bytes{kReply[0]});
}

// Reproduces a read-away that took a line for quiet while bytes had come: the I/O thread had read them from the
// driver and not yet put them into the ring (a loaded machine had stopped it there), so they were in neither count.
TEST(CoSerialPort, BytesInTheMiddleOfAMoveToTheRingCountAsWaiting)
{
    // Holds the I/O thread between its read from the driver and the ring until the test lets it go on.
    class CHeldMovePort : public CoSerialPort
    {
    public:
        // The I/O thread calls this object's virtuals: it ends before this part is gone.
        ~CHeldMovePort() override
        {
            LetGoOn();
            Close();
        }
        void OnRxData(const std::uint8_t* bytes, std::uint32_t count) override
        {
            {
                std::unique_lock lock(m_mutex);
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_goOn; });
            }
            CoSerialPort::OnRxData(bytes, count);
        }
        void WaitUntilHeld()
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_held; });
        }
        // Waits for the count to end or `limit` to pass first, then lets the move go on.
        void LetGoOnOnceCountedOr(const std::future<std::uint32_t>& count, std::chrono::milliseconds limit)
        {
            count.wait_for(limit);
            LetGoOn();
        }
        void LetGoOn()
        {
            std::lock_guard lock(m_mutex);
            m_goOn = true;
            m_changed.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_held = false;
        bool m_goOn = false;
    };

    CPseudoTerminalPair pair;
    CHeldMovePort port;
    Open(port, pair);
    pair.WriteMaster(kReply);
    port.WaitUntilHeld();
    std::future<std::uint32_t> count = std::async(std::launch::async, [&] { return port.GetRxWaiting(); });
    // A count that misses the bytes ends at once, before the move goes on.
    port.LetGoOnOnceCountedOr(count, std::chrono::milliseconds(200));
    EXPECT_EQ(count.get(), kReply.size());
    EXPECT_EQ(ReadAll(port, static_cast<std::uint32_t>(kReply.size())), kReply);
}

TEST(CoSerialPort, RingsStopAtTheirLimitsAndLogTheOverflow)
{
    CPseudoTerminalPair pair;
    CoSerialPort port;
    Open(port, pair);
    LogCapture log(port);
    const Bytes many(12000, 0x55);
    EXPECT_EQ(port.PutTx(many.data(), 2000), 1023u);
    EXPECT_EQ(port.PutTx(many.data(), 1), 0u);
    EXPECT_EQ(port.GetTxCount(), 1023u);

    port.ClearTx();
    port.OnRxData(many.data(), 12000);
    EXPECT_EQ(port.GetRxCount(), 10239u);
    const std::wstring text = log.Text();
    EXPECT_NE(text.find(L"Dummy read. Can read 10239. comeing 12000 . data: 55 55 55 "), std::wstring::npos);
    port.OnRxData(many.data(), 5);
    EXPECT_EQ(log.Count(L"Dummy read. Can read 0. comeing 5 . data: 55 55 55 55 55"), 1);
    EXPECT_EQ(port.GetRxCount(), 10239u);
}

TEST(CoSerialPort, RingsCarryBytesAcrossTheirEnds)
{
    CPseudoTerminalPair pair;
    CoSerialPort port;
    Open(port, pair);

    // Move both rings near their ends, then pass a run of distinct bytes through the wrap.
    const Bytes filler(1000, 0x21);
    port.PutTx(filler.data(), 1000);
    port.ClearTx();
    Bytes run(100);
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(port.PutTx(run.data(), 100), 100u);
    port.DoTxEmpty();
    EXPECT_EQ(pair.ReadMaster(100, 5000), run);
    port.ClearTx();

    const Bytes rxFiller(10200, 0x21);
    port.OnRxData(rxFiller.data(), 10200);
    port.ClearRx();
    port.OnRxData(run.data(), 100);
    EXPECT_EQ(ReadAll(port, 100), run);
}

TEST(CoSerialPort, PortNameForMessages)
{
    EXPECT_EQ(CoSerialPort().GetPortName(), L"COM");
    EXPECT_EQ(CoSerialPort(L"ttyUSB3", 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None)
                  .GetPortName(),
              L"/dev/ttyUSB3");
    CoSerialPort byNumber;
    EXPECT_THROW(byNumber.OpenByNumber(4000, 9600, SerialParity::None, 8, SerialStopBits::One,
                                       SerialFlowControl::None),
                 CSerialException);
    EXPECT_EQ(byNumber.GetPortName(), L"/dev/ttyS3999");
}

TEST(CoSerialPort, SecondOpenOfTheSameDeviceIsRefusedAndStartsNothing)
{
    CPseudoTerminalPair pair;
    CoSerialPort first;
    Open(first, pair);
    const std::size_t threads = CountThreads();
    CoSerialPort second;
    EXPECT_THROW(Open(second, pair), CSerialException);
    EXPECT_FALSE(second.IsActive());
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_TRUE(first.IsActive());
}

TEST(CoSerialPort, HangUpMakesThePortInactiveAndClosesIt)
{
    CPseudoTerminalPair pair;
    CoSerialPort port;
    const std::vector<pid_t> before = ThreadIds();
    Open(port, pair);
    LogCapture log(port);
    EXPECT_TRUE(port.IsActive());
    // Once the I/O thread sleeps in its wait: a hang-up there ends it without an I/O error to report.
    std::vector<pid_t> started;
    const std::vector<pid_t> after = ThreadIds();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(started));
    ASSERT_EQ(1u, started.size());
    EXPECT_TRUE(WaitUntil([&] { return IsThreadSleeping(started.front()); }));
    // Part of a reply came and waits unread when the line goes.
    pair.WriteMaster({0x50, 0x03, 0x02});
    ASSERT_TRUE(WaitUntil([&] { return port.GetRxCount() == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return IsThreadSleeping(started.front()); }));
    pair.CloseMaster();
    // The I/O thread ends on its own and says why; IsActive then closes the port.
    EXPECT_TRUE(WaitUntil([&] { return !port.IsActive(); }));
    EXPECT_FALSE(port.IsOpen());
    // Reproduces a closed port that still counted what it held, so that a reader waited for bytes it could never
    // read.
    EXPECT_EQ(0u, port.GetRxCount());
    // Reproduces a hang-up that ended the thread without a log line.
    EXPECT_NE(log.Text().find(pair.SlavePathWide()), std::wstring::npos);
}

TEST(CoSerialPort, ThreadAndDescriptorAreGoneAfterCloseAndDestruction)
{
    CPseudoTerminalPair pair;
    const std::size_t descriptors = CountOpenDescriptors();
    const std::size_t threads = CountThreads();
    {
        CoSerialPort port;
        Open(port, pair);
        EXPECT_GT(CountThreads(), threads);
        port.Close();
        EXPECT_EQ(CountThreads(), threads);
        EXPECT_EQ(CountOpenDescriptors(), descriptors);
        port.Reopen();
        EXPECT_TRUE(port.IsActive());
    }
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// The whole path over the line: queue, transmit, echo removal in the I/O thread, read.
class CoSerialPortLine : public testing::TestWithParam<bool>
{
};

TEST_P(CoSerialPortLine, ReplyArrivesWhole)
{
    const bool echo = GetParam();
    CPseudoTerminalPair pair;
    CoSerialPort port;
    Open(port, pair);
    LogCapture log(port);
    std::thread line([&] {
        const Bytes request = pair.ReadMaster(kRequest.size(), 5000);
        pair.WriteMaster(echo ? Concat(request, kReply) : kReply);
    });
    ASSERT_EQ(port.PutTx(kRequest.data(), 5), 5u);
    port.WaitTxReady(2000);
    EXPECT_EQ(ReadAll(port, static_cast<std::uint32_t>(kReply.size())), kReply);
    line.join();
    EXPECT_EQ(log.Count(L"<echo - ok> "), echo ? 1 : 0);
    EXPECT_EQ(log.Count(L"<echo - err2>"), echo ? 0 : 1);
    EXPECT_EQ(log.Count(L"<SetRTS>"), 0);
}

INSTANTIATE_TEST_SUITE_P(EchoAndNoEcho, CoSerialPortLine, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Echo" : "NoEcho"; });

TEST(CoSerialPort, SilentLineEndsTheTransmitWaitWithRtsRaisedByTheCaller)
{
    CPseudoTerminalPair pair;
    CoSerialPort port;
    Open(port, pair);
    LogCapture log(port);
    port.PutTx(kRequest.data(), 5);
    port.WaitTxReady(50);
    EXPECT_EQ(log.Count(L"<TxReady>"), 1);
    EXPECT_EQ(log.Count(L"<SetRTS>"), 1);
    EXPECT_EQ(pair.ReadMaster(5, 5000), kRequest);
    EXPECT_EQ(ReadAll(port, 5), Bytes{});
}
