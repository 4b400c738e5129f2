/*
 * Exercises CSerialPort against a pseudo-terminal pair: the port opens the slave side, while the
 * test reads, writes and closes the master side and reads the slave's termios settings directly.
 * ConfigureLine is also tested on its own, on a bare termios value, for how parity, data bits,
 * stop bits and speed become flags. Failing opens are caught through OpenFailure and checked for
 * error code, path and text. CountOpenDescriptors taken before and after shows whether a refused
 * or closed port left a descriptor behind. WaitForEvent is given an eventfd so the test can wake
 * it without serial input.
 */
#include "comm/CSerialPort.h"
#include "comm/CSerialException.h"
#include "comm/CSerialPort_p.h"
#include "testing/pty/CPseudoTerminalPair.h"
#include "testing/pty/ProcessResources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the text of each call the port reports through OnUnsupportedCall, in order, so a test can
// check how many reports an open produced and what they said.
class RecordingPort : public CSerialPort
{
public:
    std::vector<std::string> unsupported;

protected:
    void OnUnsupportedCall(const char* call) override { unsupported.emplace_back(call); }
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void; if tcgetattr fails, the zero-initialized struct is returned.
termios SlaveSettings(const CPseudoTerminalPair& pair)
{
    termios settings{};
    EXPECT_EQ(::tcgetattr(pair.SlaveFd(), &settings), 0);
    return settings;
}

// Runs the given open and returns the CSerialException it throws; if nothing is thrown, the test
// is marked failed and an exception with code 0 is returned, so the caller's field checks still
// run and show the mismatch.
CSerialException OpenFailure(const std::function<void()>& open)
{
    try {
        open();
    } catch (const CSerialException& error) {
        return error;
    }
    ADD_FAILURE() << "no CSerialException";
    return CSerialException(L"", "", 0);
}

}  // namespace

// Bits per character count the start bit, data bits, parity bit and stop bits: 8N1 is 1+8+0+1 =
// 10, 7E2 is 1+7+1+2 = 11, 5S2 is 1+5+1+2 = 9. For parity and stop-bit codes outside the
// enumerations, the flags already on the port stay, yet the count is 10, the same as 8N1.
TEST(CSerialPort, LineSettingsBecomeTermiosFlags)
{
    struct Case {
        const char* name;
        SerialParity parity;
        std::uint8_t dataBits;
        SerialStopBits stopBits;
        std::uint32_t bitsPerCharacter;
        tcflag_t parityFlags;
        tcflag_t size;
        bool twoStopBits;
    };
    // The port's own setting before configuring: odd parity, 6 data bits, two stop bits.
    const tcflag_t before = PARENB | PARODD | CS6 | CSTOPB;
    const Case cases[] = {
        {"8N1", SerialParity::None, 8, SerialStopBits::One, 10, 0, CS8, false},
        {"7E2", SerialParity::Even, 7, SerialStopBits::Two, 11, PARENB, CS7, true},
        {"8O1", SerialParity::Odd, 8, SerialStopBits::One, 11, PARENB | PARODD, CS8, false},
        {"8M1", SerialParity::Mark, 8, SerialStopBits::One, 11, PARENB | PARODD | CMSPAR, CS8, false},
        {"5S2", SerialParity::Space, 5, SerialStopBits::Two, 9, PARENB | CMSPAR, CS5, true},
        {"unknown codes keep the port's parity and stop bits", static_cast<SerialParity>(7), 8,
         static_cast<SerialStopBits>(9), 10, PARENB | PARODD, CS8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios settings{};
        settings.c_cflag = before;
        // Canonical mode and echo are set so the test can see that configuring clears them.
        settings.c_lflag = ICANON | ECHO;
        std::uint32_t bits = 0;
        // ConfigureLine reports problems as text; an empty string means the settings were
        // accepted.
        EXPECT_EQ(ConfigureLine(settings, 9600, c.parity, c.dataBits, c.stopBits, SerialFlowControl::None, bits), "");
        EXPECT_EQ(bits, c.bitsPerCharacter);
        EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
        EXPECT_EQ(settings.c_cflag & CSIZE, c.size);
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B9600));
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
        // CLOCAL must be set in every case, so the line ignores modem status lines.
        EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
    }
}

TEST(CSerialPort, OpenSetsRawModeAndSpeedOnTheDevice)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    // Mark parity with 8 data bits and one stop bit also counts 1+8+1+1 = 11 bits per character.
    port.Open(pair.SlavePathWide(), 19200, SerialParity::Mark, 8, SerialStopBits::One, SerialFlowControl::None);
    EXPECT_EQ(port.GetBitsPerCharacter(), 11u);
    const termios settings = SlaveSettings(pair);
    EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B19200));
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever bytes are waiting, possibly
    // none.
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
}

// At 9600 baud with 10 bits per character, 10 characters take 100/9600 s, about 10.4 ms, reported
// as 10; 1000 characters take about 1041.7 ms, reported as 1041, so the result is rounded down.
// With 7E2 (11 bits) 10 characters take about 11.5 ms, reported as 11. Before any open there is no
// baud rate and the time is 0.
TEST(CSerialPort, TransmitTimeFollowsBitsPerCharacter)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    EXPECT_EQ(port.GetTransmitTime(10), 0u);  // no baud rate yet
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    EXPECT_EQ(port.GetTransmitTime(10), 10u);
    EXPECT_EQ(port.GetTransmitTime(0), 0u);
    EXPECT_EQ(port.GetTransmitTime(1000), 1041u);
    port.Open(pair.SlavePathWide(), 9600, SerialParity::Even, 7, SerialStopBits::Two, SerialFlowControl::None);
    EXPECT_EQ(port.GetTransmitTime(10), 11u);
}

TEST(CSerialPort, FlowControlModes)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::XonXoff);
    termios settings = SlaveSettings(pair);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    // 0x11 and 0x13 are the conventional XON and XOFF control characters.
    EXPECT_EQ(settings.c_cc[VSTART], 0x11);
    EXPECT_EQ(settings.c_cc[VSTOP], 0x13);
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);

    // Reopening the same device with another mode must also clear the previous mode's flags.
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::CtsRts);
    settings = SlaveSettings(pair);
    EXPECT_NE(settings.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);

    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    settings = SlaveSettings(pair);
    EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);
}

TEST(CSerialPort, SettingsWithoutTermiosEquivalentAreRefusedAndOpenNothing)
{
    struct Case {
        const char* name;
        std::uint32_t baud;
        std::uint8_t dataBits;
        SerialStopBits stopBits;
        SerialFlowControl flow;
    };
    // None of these has a termios equivalent: 1.5 stop bits, flow control pairs using DSR or DTR,
    // 9 data bits, and speeds with no termios speed constant.
    const Case cases[] = {
        {"1.5 stop bits", 9600, 8, SerialStopBits::OneAndHalf, SerialFlowControl::None},
        {"CTS/DTR", 9600, 8, SerialStopBits::One, SerialFlowControl::CtsDtr},
        {"DSR/RTS", 9600, 8, SerialStopBits::One, SerialFlowControl::DsrRts},
        {"DSR/DTR", 9600, 8, SerialStopBits::One, SerialFlowControl::DsrDtr},
        {"9 data bits", 9600, 9, SerialStopBits::One, SerialFlowControl::None},
        {"odd baud rate", 12345, 8, SerialStopBits::One, SerialFlowControl::None},
        {"baud rate 0", 0, 8, SerialStopBits::One, SerialFlowControl::None},
    };
    CPseudoTerminalPair pair;
    // Counted once, after the pair exists, so every refused open must leave the count unchanged
    // and no descriptor open.
    const std::size_t descriptors = CountOpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerialPort port;
        const CSerialException error = OpenFailure([&] {
            port.Open(pair.SlavePathWide(), c.baud, SerialParity::None, c.dataBits, c.stopBits, c.flow);
        });
        EXPECT_EQ(error.GetErrorCode(), EINVAL);
        EXPECT_EQ(error.GetPortPath(), pair.SlavePathWide());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(CountOpenDescriptors(), descriptors);
    }
}

TEST(CSerialPort, FailedOpenCarriesPathCallAndSystemText)
{
    // A regular file opens but is not a terminal, so the failure comes from tcgetattr with ENOTTY
    // rather than from open.
    const std::filesystem::path plainFile = std::filesystem::temp_directory_path() / "kelvaro-not-a-tty";
    std::ofstream(plainFile) << "x";
    const std::size_t descriptors = CountOpenDescriptors();
    struct Case {
        std::wstring name;
        std::wstring path;
        std::string call;
        int errorCode;
        std::wstring text;
    };
    // A bare name is looked up under /dev, so both spellings report the same full path.
    const Case cases[] = {
        {L"/dev/kelvaro-missing-port", L"/dev/kelvaro-missing-port", "open", ENOENT,
         L"open on /dev/kelvaro-missing-port failed: No such file or directory"},
        {L"kelvaro-missing-port", L"/dev/kelvaro-missing-port", "open", ENOENT,
         L"open on /dev/kelvaro-missing-port failed: No such file or directory"},
        {plainFile.wstring(), plainFile.wstring(), "tcgetattr", ENOTTY,
         L"tcgetattr on " + plainFile.wstring() + L" failed: Inappropriate ioctl for device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        CSerialPort port;
        const CSerialException error = OpenFailure([&] {
            port.Open(c.name, 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
        });
        EXPECT_EQ(error.GetPortPath(), c.path);
        EXPECT_EQ(error.GetCall(), c.call);
        EXPECT_EQ(error.GetErrorCode(), c.errorCode);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
        EXPECT_EQ(GetExceptionMessage(error), c.text);
        EXPECT_FALSE(port.IsOpen());
    }
    // Checked after all cases, including the regular file that did open, so none of them may leave
    // a descriptor behind.
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    std::filesystem::remove(plainFile);
}

TEST(CSerialPort, PortNaming)
{
    // Port numbers count from 1, so number n names ttyS(n-1); 0 has no device and gives an empty
    // path.
    EXPECT_EQ(CSerialPort::DevicePathOfNumber(1), L"/dev/ttyS0");
    EXPECT_EQ(CSerialPort::DevicePathOfNumber(12), L"/dev/ttyS11");
    EXPECT_EQ(CSerialPort::DevicePathOfNumber(0), L"");
    EXPECT_EQ(CSerialPort::DevicePathOfName(L"ttyUSB0"), L"/dev/ttyUSB0");
    EXPECT_EQ(CSerialPort::DevicePathOfName(L"/tmp/link"), L"/tmp/link");

    CSerialPort port;
    // Opening by number 0 fails with ENODEV, and the exception names the number because there is
    // no path.
    const CSerialException error = OpenFailure(
        [&] { port.Open(0, 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None); });
    EXPECT_EQ(error.GetErrorCode(), ENODEV);
    EXPECT_EQ(error.GetPortPath(), L"port number 0");
}

TEST(CSerialPort, SecondOpenOfTheSameDeviceIsRefused)
{
    CPseudoTerminalPair pair;
    CSerialPort first;
    first.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);

    CSerialPort second;
    // While the first port holds the device, a second open fails with EBUSY and leaves the first
    // port open.
    const CSerialException error = OpenFailure([&] {
        second.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    });
    EXPECT_EQ(error.GetErrorCode(), EBUSY);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.IsOpen());

    // Once the first port closes, the same object that was refused can open the device.
    first.Close();
    second.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    EXPECT_TRUE(second.IsOpen());
}

TEST(CSerialPort, CloseRestoresTheSettingsFoundAtOpenAndReleasesTheDescriptor)
{
    CPseudoTerminalPair pair;
    // Canonical mode, echo and 1200 baud are put on the slave through a separate descriptor before
    // the port opens, giving known settings for the port to restore.
    termios before = SlaveSettings(pair);
    before.c_lflag |= ICANON | ECHO;
    ::cfsetospeed(&before, B1200);
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    const int fd = ::open(pair.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
    ::close(fd);

    const std::size_t descriptors = CountOpenDescriptors();
    {
        CSerialPort port;
        port.Close();  // closing a port never opened does nothing
        port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
        EXPECT_EQ(SlaveSettings(pair).c_lflag & (ICANON | ECHO), 0u);
        // The open port holds exactly one descriptor.
        EXPECT_EQ(CountOpenDescriptors(), descriptors + 1);
    }
    // Leaving the scope destroys the port, which must close its descriptor and put back the
    // settings found at open, the speed included.
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    const termios after = SlaveSettings(pair);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B1200));
}

TEST(CSerialPort, ModemLinesThatThePseudoTerminalLacksAreReportedOnceAndIgnored)
{
    CPseudoTerminalPair pair;
    RecordingPort port;
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    EXPECT_NO_THROW({
        port.SetRTS();
        port.ClearRTS();
        port.SetDTR();
        port.ClearDTR();
        port.SetXOFF();
        port.SetXON();
    });
    // Only the first unsupported modem-line call after an open is reported; the later calls are
    // ignored and throw nothing.
    ASSERT_EQ(port.unsupported.size(), 1u);
    EXPECT_EQ(port.unsupported[0], "ioctl TIOCMBIS RTS");

    // A new open reports it again.
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    // After the reopen, ClearDTR is the first unsupported call, so it adds a second report.
    port.ClearDTR();
    EXPECT_EQ(port.unsupported.size(), 2u);
}

TEST(CSerialPort, BytesCountsPurgeAndWaiting)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);

    const std::uint8_t request[] = {0x50, 0x01, 0x00, 0x0A};
    EXPECT_EQ(port.Write(request, 4), 4u);
    EXPECT_EQ(pair.ReadMaster(4, 5000), std::vector<std::uint8_t>(request, request + 4));

    // WaitForEvent watches this descriptor along with the port; it stays unsignalled until the
    // test writes to it.
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pair.WriteMaster({0x01, 0x02, 0x03});
    std::vector<std::uint8_t> received;
    // The three bytes may come out of the terminal in more than one piece, so reading goes on
    // until all are in; each Input result must come with at least one byte counted as waiting.
    while (received.size() < 3) {
        ASSERT_EQ(port.WaitForEvent(wake), SerialWaitResult::Input);
        EXPECT_GE(port.GetRxCount(), 1u);
        std::uint8_t buffer[16] = {};
        const std::uint32_t n = port.Read(buffer, sizeof buffer);
        received.insert(received.end(), buffer, buffer + n);
    }
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0x01, 0x02, 0x03}));
    std::uint8_t buffer[16] = {};
    // With the line drained, Read returns 0 at once instead of blocking.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);

    pair.WriteMaster({0x04, 0x05});
    EXPECT_EQ(port.WaitForEvent(wake), SerialWaitResult::Input);
    // PurgeRx drops the two waiting bytes, and nothing is queued for sending either.
    port.PurgeRx();
    EXPECT_EQ(port.GetRxCount(), 0u);
    EXPECT_EQ(port.GetTxCount(), 0u);

    const std::uint64_t one = 1;
    // An eventfd takes 8-byte writes; signalling it makes WaitForEvent return WakeUp although no
    // serial input is waiting.
    ASSERT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_EQ(port.WaitForEvent(wake), SerialWaitResult::WakeUp);
    ::close(wake);
}

// Reproduces a reply loop that took a line for quiet while bytes had come: the count was taken before the terminal
// layer had handed them to the reading side, which it does later (on a loaded machine, long after they came).
TEST(CSerialPort, BytesThatCameAreCountedBeforeTheDriverHandsThemOn)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    const std::vector<std::uint8_t> bytes(20, 0x5A);
    // 200 rounds make the timing gap likely to show. GetRxCount is asked right after the master
    // write, without waiting, and must already see all 20 bytes; the Read then drains exactly
    // those 20, so each round starts empty.
    for (int round = 0; round < 200; ++round) {
        pair.WriteMaster(bytes);
        ASSERT_EQ(port.GetRxCount(), bytes.size()) << "round " << round;
        std::uint8_t buffer[32] = {};
        ASSERT_EQ(port.Read(buffer, sizeof buffer), bytes.size());
    }
}

TEST(CSerialPort, HangUpOfTheOtherSideIsReported)
{
    CPseudoTerminalPair pair;
    CSerialPort port;
    port.Open(pair.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Closing the master side is seen as a hang-up on the slave side that the port holds.
    pair.CloseMaster();
    EXPECT_EQ(port.WaitForEvent(wake), SerialWaitResult::HangUp);
    ::close(wake);
}
