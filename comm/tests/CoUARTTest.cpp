// The connection over a serial port: opening on demand, the reopen interval, port errors, traces.
#include "comm/CoUART.h"

#include "comm/CSerialException.h"
#include "comm/CoSerialPort.h"
#include "foundation/CLogger.h"
#include "foundation/Utf8.h"
#include "testing/clock/CFakeTickClock.h"
#include "testing/pty/CPseudoTerminalPair.h"
#include "testing/pty/WaitUntil.h"
#include "testing/qbusstack/CountOccurrences.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A port whose transmission fails on request, as a line that breaks during an exchange.
class CBreakablePort : public CoSerialPort
{
public:
    // Once Break has run, each transmit throws a CSerialException with the port's name, "write"
    // and EIO, as a write on a broken line would; before that it passes to the real transmit.
    void DoTxEmpty() override
    {
        if (m_broken)
            throw CSerialException(GetPortName(), "write", EIO);
        CoSerialPort::DoTxEmpty();
    }
    void Break() { m_broken = true; }

private:
    // Set only by Break and never cleared, so a broken port stays broken.
    bool m_broken = false;
};

class CoUARTTest : public ::testing::Test
{
protected:
    CoUARTTest()
    {
        // mkdtemp fills the trailing XXXXXX in place, which is why the string's own buffer is
        // handed over; each test gets a folder of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-uart-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        // Nothing exists at this path until Plug runs, so any open by this name fails until then.
        portPath = FromFileSystemPath(m_folder / "ttyLogger");

        shared.SetCallback([this](std::wstring text) { sharedText += text; });
        uart.GetLogger().SetCallback([this](std::wstring text) { ownText += text; });
        // The UART's timing runs on fake ticks starting at 1000, which the tests move by hand.
        uart.SetClock(clock);
        uart.SetSharedLogger(&shared);
    }

    ~CoUARTTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // The port's name is a path in the test's folder, which leads to the pseudo-terminal once Plug ran.
    void SetPortName(CoSerialPort& target)
    {
        try {
            target.OpenByName(portPath, 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
        } catch (const CSerialException&) {
            // Not plugged yet: the name is stored for the UART's reopening.
        }
    }
    void Plug() { std::filesystem::create_symlink(pty.SlavePath(), ToFileSystemPath(portPath)); }
    // A failed open logs a line containing 'ttyLogger failed', so this count gives the open
    // attempts made.
    std::size_t OpenAttempts() const { return CountOccurrences(ownText, L"ttyLogger failed"); }

    CFakeTickClock clock{1000};
    CLogger shared;
    std::wstring sharedText;
    std::wstring ownText;
    CPseudoTerminalPair pty;
    std::wstring portPath;
    CoSerialPort port;
    // Declared last, the UART is destroyed first, before the port it points at and the
    // pseudo-terminal behind that port.
    CoUART uart;

private:
    std::filesystem::path m_folder;
};

}

// The return is reported once an exchange over the reopened port succeeded, never for a port that only opened
// (reproduces "restored" lines about a line whose logger was gone).
TEST_F(CoUARTTest, ReopensAtMostOncePerIntervalAndReportsTheReturnAfterAnExchange)
{
    SetPortName(port);
    uart.AttachPort(&port);
    const std::uint8_t byte = 0x50;

    // On an unopened port Write returns 0 and logs that the port is not open, and the call makes
    // one open attempt.
    EXPECT_EQ(0u, uart.Write(&byte, 1));
    EXPECT_EQ(1u, CountOccurrences(ownText, L"CoUART::Write: port is't open"));
    EXPECT_EQ(1u, OpenAttempts());

    clock.Advance(5000);
    std::uint8_t buffer = 0;
    // 5000 ticks later, Read and both clears log the closed port yet add no open attempt.
    EXPECT_EQ(0u, uart.Read(&buffer, 1));
    uart.ClearRxBuff();
    uart.ClearTxBuff();
    EXPECT_EQ(1u, OpenAttempts());
    EXPECT_EQ(1u, CountOccurrences(ownText, L"CoUART::Read: port is't open"));
    EXPECT_EQ(1u, CountOccurrences(ownText, L"CoUART::ClearRxBuff: port is't open"));
    EXPECT_EQ(1u, CountOccurrences(ownText, L"CoUART::ClearTxBuff: port is't open"));

    Plug();
    // IsOpen(false) only reports, so the plugged path stays closed; one tick more and IsOpen(true)
    // opens it, 5001 ticks after the first attempt.
    EXPECT_FALSE(uart.IsOpen(false));
    clock.Advance(1);
    EXPECT_TRUE(uart.IsOpen(true));
    const std::wstring restored = L"Data exchange via port " + portPath + L" was restored";
    // Opening alone reports no return; only the first OnExchangeSucceeded after the write does,
    // once in each log, and the second call adds nothing.
    EXPECT_EQ(0u, CountOccurrences(sharedText, restored));
    EXPECT_EQ(1u, uart.Write(&byte, 1));
    uart.OnExchangeSucceeded();
    uart.OnExchangeSucceeded();
    EXPECT_EQ(1u, CountOccurrences(sharedText, restored));
    EXPECT_EQ(1u, CountOccurrences(ownText, restored));
    EXPECT_TRUE(sharedText.find(L"interrupted") == std::wstring::npos);
}

TEST_F(CoUARTTest, PortErrorClosesThePortAndReportsTheInterruption)
{
    // Each pass builds its own loggers and UART, so counts from one pass cannot leak into the
    // other.
    for (bool withShared : {true, false}) {
        SCOPED_TRACE(withShared ? "shared logger set" : "no shared logger");
        CLogger sharedLog;
        std::wstring sharedLines;
        std::wstring ownLines;
        CoUART line;
        sharedLog.SetCallback([&sharedLines](std::wstring text) { sharedLines += text; });
        line.GetLogger().SetCallback([&ownLines](std::wstring text) { ownLines += text; });
        line.SetClock(clock);
        if (withShared)
            line.SetSharedLogger(&sharedLog);

        CBreakablePort port;
        port.OpenByName(pty.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One,
                        SerialFlowControl::None);
        line.AttachPort(&port);
        const std::uint8_t bytes[] = {0x50, 0x01, 0x0A};
        ASSERT_EQ(3u, line.Write(bytes, 3));
        // The three bytes are queued; the next transmit throws, and the UART closes the port, logs
        // the failure in its own log and reports the interruption only to a shared logger, never
        // in its own.
        port.Break();
        line.WaitTxReady(500);

        EXPECT_FALSE(port.IsActive());
        EXPECT_EQ(1u, CountOccurrences(ownLines, L"write on " + pty.SlavePathWide() + L" failed"));
        const std::wstring interrupted = L"Data exchange via port " + pty.SlavePathWide() + L" was interrupted";
        EXPECT_EQ(withShared ? 1u : 0u, CountOccurrences(sharedLines, interrupted));
        EXPECT_EQ(0u, CountOccurrences(ownLines, interrupted));
        // port is declared after line and so destroyed before it; detaching here leaves the UART
        // no pointer to it.
        line.AttachPort(nullptr);
    }
}

TEST_F(CoUARTTest, TracesTheBytesWrittenAndRead)
{
    port.OpenByName(pty.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    uart.AttachPort(&port);

    const std::uint8_t request[] = {0x50, 0x01, 0x0A};
    ASSERT_EQ(3u, uart.Write(request, 3));
    uart.WaitTxReady(500);
    EXPECT_EQ((std::vector<std::uint8_t>{0x50, 0x01, 0x0A}), pty.ReadMaster(3, 1000));
    // Written bytes are traced as '-' plus two hex digits each; read bytes below as '+'.
    EXPECT_EQ(1u, CountOccurrences(ownText, L"-50-01-0A"));

    pty.WriteMaster({0x50, 0x01, 0x8A});
    // The fake clock does not wait for the line: the real one does.
    ASSERT_TRUE(WaitUntil([&] { return uart.GetRxCount() >= 3; }));
    EXPECT_EQ(1, uart.WaitRx(0));
    std::uint8_t reply[3] = {};
    EXPECT_EQ(3u, uart.Read(reply, 3));
    EXPECT_EQ(1u, CountOccurrences(ownText, L"+50+01+8A"));
}

TEST_F(CoUARTTest, WaitRxWithNothingReadable)
{
    port.OpenByName(pty.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    uart.AttachPort(&port);
    EXPECT_EQ(-1, uart.WaitRx(0));
    // With nothing readable WaitRx returns -1 after sleeping on the fake clock: 30 ms for a
    // timeout of 0, then 120 more for a timeout of 100, 150 in all.
    EXPECT_EQ(30u, clock.SleptMs());
    EXPECT_EQ(-1, uart.WaitRx(100));
    EXPECT_EQ(150u, clock.SleptMs());
}

TEST_F(CoUARTTest, WithoutAPortNothingHappens)
{
    std::uint8_t byte = 0x50;
    // Without an attached port each call returns 0 or false at once and logs no 'CoUART::' line,
    // unlike an attached port that is closed.
    EXPECT_FALSE(uart.IsOpen(true));
    EXPECT_EQ(0u, uart.Write(&byte, 1));
    EXPECT_EQ(0u, uart.Read(&byte, 1));
    // Nothing can come: the wait returns at once.
    EXPECT_EQ(0, uart.WaitRx(100));
    EXPECT_EQ(0u, clock.SleptMs());
    EXPECT_TRUE(ownText.find(L"CoUART::") == std::wstring::npos);
}
