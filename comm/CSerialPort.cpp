// One serial port on POSIX termios.
#include "comm/CSerialPort.h"

#include "comm/CSerialException.h"
#include "comm/CSerialPort_p.h"
#include "foundation/Utf8.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

struct BaudCode {
    std::uint32_t baud;
    speed_t code;
};

// Maps a numeric baud rate to its termios speed code. A rate not in this list is refused by
// ConfigureLine.
constexpr std::array<BaudCode, 30> kBaudCodes{{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300}, {600, B600},
    {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

// Linear search; `code` is written only when a match is found.
bool FindBaudCode(std::uint32_t baud, speed_t& code)
{
    for (const BaudCode& entry : kBaudCodes) {
        if (entry.baud == baud) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Only 5 to 8 data bits have a CSIZE flag; any other count returns false and leaves `flag`
// untouched.
bool FindDataBitsFlag(std::uint8_t dataBits, tcflag_t& flag)
{
    switch (dataBits) {
    case 5: flag = CS5; return true;
    case 6: flag = CS6; return true;
    case 7: flag = CS7; return true;
    case 8: flag = CS8; return true;
    default: return false;
    }
}

int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    // An ioctl cut short by a signal is repeated, so callers see only real failures in errno.
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort()
{
    CSerialPort::Close();
}

std::wstring CSerialPort::DevicePathOfNumber(int portNumber)
{
    if (portNumber < 1)
        return {};
    // Port numbers count from 1, so port 1 is "/dev/ttyS0" and port 3 is "/dev/ttyS2".
    return L"/dev/ttyS" + std::to_wstring(portNumber - 1);
}

std::wstring CSerialPort::DevicePathOfName(const std::wstring& portName)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/ttyACM1" or "./pty" stays as given.
    if (portName.find(L'/') != std::wstring::npos)
        return portName;
    return L"/dev/" + portName;
}

bool CSerialPort::IsSerialDeviceCandidate(const std::wstring& path)
{
    // O_NONBLOCK keeps the open from waiting on the line, and O_NOCTTY keeps the device from
    // becoming this process's controlling terminal.
    const int fd = ::open(ToFileSystemPath(path).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing node, or a node whose device is absent or gone, is no port; any other refusal (not this user's
        // to open, in use) is the port's to report.
        return errno != ENOENT && errno != ENODEV && errno != ENXIO && errno != ENOTDIR && errno != EIO;
    }
    termios settings{};
    // tcgetattr succeeds only on a terminal device, so a regular file that opens is rejected here.
    const bool terminal = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return terminal;
}

void CSerialPort::Open(int portNumber, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                       SerialStopBits stopBits, SerialFlowControl flowControl)
{
    const std::wstring path = DevicePathOfNumber(portNumber);
    if (path.empty()) {
        // The open port is closed and the path is set to the number text before throwing, so the
        // message names what was asked for and nothing stays open.
        Close();
        m_devicePath = L"port number " + std::to_wstring(portNumber);
        ThrowSerialException("open", ENODEV);
    }
    OpenPath(path, baud, parity, dataBits, stopBits, flowControl);
}

void CSerialPort::Open(const std::wstring& portName, std::uint32_t baud, SerialParity parity,
                       std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl)
{
    OpenPath(DevicePathOfName(portName), baud, parity, dataBits, stopBits, flowControl);
}

void CSerialPort::OpenPath(const std::wstring& path, std::uint32_t baud, SerialParity parity,
                           std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl)
{
    Close();
    m_devicePath = path;
    // Cleared on every open, so a device without modem lines is reported once per open.
    m_modemLinesUnsupported = false;

    // Check the settings before touching the device, so a refused setting opens nothing.
    termios settings{};
    std::uint32_t bits = 0;
    // A dry run on zeroed settings, made only to find a refused value before the device is opened;
    // the real settings are built again at the ConfigureLine call after tcgetattr.
    const std::string refused = ConfigureLine(settings, baud, parity, dataBits, stopBits, flowControl, bits);
    if (!refused.empty())
        ThrowSerialException(refused, EINVAL);

    int fd;
    do {
        // Retried while a signal interrupts it; any other failure throws with open's errno.
        fd = ::open(ToFileSystemPath(path).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowSerialException("open", errno);

    // Every failure below closes the descriptor again; the errno of the failed call is saved first.
    bool exclusive = false;
    // Every failure after the open goes through here: it drops exclusive mode if it was taken,
    // closes the descriptor and throws. The caller passes the errno it captured before cleanup, so
    // the cleanup calls cannot change the reported code.
    const auto fail = [&](const char* call, int errorCode) {
        if (exclusive)
            Ioctl(fd, TIOCNXCL, nullptr);
        ::close(fd);
        ThrowSerialException(call, errorCode);
    };

    // flock first: a failed open must not change the state of a port somebody else holds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail("flock", errno == EWOULDBLOCK ? EBUSY : errno);
    // Held through a pointer because the class header only declares termios. These are the
    // settings found on the device, to be put back at close.
    auto saved = std::make_unique<termios>();
    if (::tcgetattr(fd, saved.get()) != 0)
        fail("tcgetattr", errno);
    // Once TIOCEXCL is set, further opens of the device are refused until TIOCNXCL clears it.
    if (Ioctl(fd, TIOCEXCL, nullptr) != 0)
        fail("ioctl TIOCEXCL", errno);
    exclusive = true;

    settings = *saved;
    // The changes are made on top of the device's current settings, so flags ConfigureLine does
    // not touch keep their values. This call cannot refuse, because the same values passed the dry
    // run above.
    ConfigureLine(settings, baud, parity, dataBits, stopBits, flowControl, bits);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        fail("tcsetattr", errno);

    // Members change only after every step succeeded, so a failed open leaves m_fd at -1 and
    // IsOpen false.
    m_fd = fd;
    m_baud = baud;
    m_bitsPerCharacter = bits;
    m_savedSettings = std::move(saved);
}

void CSerialPort::Close()
{
    if (m_fd < 0)
        return;
    // The saved settings are restored before exclusive mode is released and the descriptor closed,
    // so the next opener finds the line as it was.
    if (m_savedSettings)
        ::tcsetattr(m_fd, TCSANOW, m_savedSettings.get());
    Ioctl(m_fd, TIOCNXCL, nullptr);
    ::close(m_fd);
    m_fd = -1;
    m_savedSettings.reset();
}

void CSerialPort::ThrowSerialException(const std::string& call, int errorCode) const
{
    throw CSerialException(m_devicePath, call, errorCode);
}

// `lines` is a mask passed by address to TIOCMBIS or TIOCMBIC. ENOTTY means the device has no
// modem lines: it is reported once, and later calls return at once. Any other error throws.
void CSerialPort::ModemLines(unsigned long request, int lines, const char* call)
{
    if (m_modemLinesUnsupported)
        return;
    if (Ioctl(m_fd, request, &lines) == 0)
        return;
    const int error = errno;
    if (error != ENOTTY)
        ThrowSerialException(call, error);
    // exchange makes the report happen once even when two threads hit ENOTTY together.
    if (!m_modemLinesUnsupported.exchange(true))
        OnUnsupportedCall(call);
}

void CSerialPort::FlowCommand(int action, const char* call)
{
    if (::tcflow(m_fd, action) != 0)
        ThrowSerialException(call, errno);
}

void CSerialPort::Flush(int queue, const char* call)
{
    if (::tcflush(m_fd, queue) != 0)
        ThrowSerialException(call, errno);
}

void CSerialPort::ClearDTR() { ModemLines(TIOCMBIC, TIOCM_DTR, "ioctl TIOCMBIC DTR"); }
void CSerialPort::ClearRTS() { ModemLines(TIOCMBIC, TIOCM_RTS, "ioctl TIOCMBIC RTS"); }
void CSerialPort::SetDTR() { ModemLines(TIOCMBIS, TIOCM_DTR, "ioctl TIOCMBIS DTR"); }
void CSerialPort::SetRTS() { ModemLines(TIOCMBIS, TIOCM_RTS, "ioctl TIOCMBIS RTS"); }
void CSerialPort::SetXOFF() { FlowCommand(TCOOFF, "tcflow TCOOFF"); }
void CSerialPort::SetXON() { FlowCommand(TCOON, "tcflow TCOON"); }

void CSerialPort::PurgeRx() { Flush(TCIFLUSH, "tcflush TCIFLUSH"); }
void CSerialPort::PurgeTx() { Flush(TCOFLUSH, "tcflush TCOFLUSH"); }

std::uint32_t CSerialPort::GetRxCount()
{
    // The terminal layer hands received bytes to the reading side from a kernel worker, which a loaded machine may run
    // long after they came, and FIONREAD counts only what was handed over. A poll of the descriptor finishes the
    // hand-over first; its own failure is left to FIONREAD to report.
    pollfd p{m_fd, POLLIN, 0};
    // Empty body: the zero-timeout poll is repeated only when a signal interrupts it.
    while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
    }
    int count = 0;
    if (Ioctl(m_fd, FIONREAD, &count) != 0)
        ThrowSerialException("ioctl FIONREAD", errno);
    // A negative count from the driver reads as 0.
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

std::uint32_t CSerialPort::GetTxCount()
{
    int count = 0;
    if (Ioctl(m_fd, TIOCOUTQ, &count) != 0)
        ThrowSerialException("ioctl TIOCOUTQ", errno);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

std::uint32_t CSerialPort::GetTransmitTime(std::uint32_t byteCount) const
{
    if (m_baud == 0)
        return 0;
    // bits × bytes × 1000 / baud, truncated. For example, 8N1 (10 bits) at 9600 baud: 96 bytes →
    // 96·10·1000/9600 = 100 ms.
    return byteCount * m_bitsPerCharacter * 1000 / m_baud;
}

std::uint32_t CSerialPort::Write(const std::uint8_t* bytes, std::uint32_t count)
{
    using Clock = std::chrono::steady_clock;
    // For example, 100 bytes at 9600 baud 8N1 take 104 ms, so the deadline is 604 ms from now.
    const auto deadline = Clock::now() + std::chrono::milliseconds(GetTransmitTime(count) + 500);
    std::uint32_t written = 0;
    while (written < count) {
        // Non-blocking, so the driver may take only part of the bytes; the loop continues from
        // `written`.
        const ssize_t n = ::write(m_fd, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN, or a write that took 0 bytes, falls through to the wait for room.
        if (n < 0 && errno != EAGAIN)
            ThrowSerialException("write", errno);
        // The driver's output queue is full: wait for room until the write's time is up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        // A poll cut short by a signal is not an error: the loop goes round and tries the write
        // again.
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            ThrowSerialException("poll", errno);
        // A hung-up or failed line will never take more bytes, so it throws EIO.
        if (p.revents & (POLLHUP | POLLERR))
            ThrowSerialException("write", EIO);
    }
    // Fewer than `count` only when the deadline passed with the queue still full.
    return written;
}

std::uint32_t CSerialPort::Read(std::uint8_t* buffer, std::uint32_t capacity)
{
    for (;;) {
        // VMIN and VTIME are 0 and the descriptor is non-blocking, so read never waits. Reading 0
        // bytes also returns 0.
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n >= 0)
            return static_cast<std::uint32_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        ThrowSerialException("read", errno);
    }
}

SerialWaitResult CSerialPort::WaitForEvent(int wakeFd)
{
    for (;;) {
        // The wake descriptor is checked first, so a stop request wins over pending input when
        // both are ready.
        pollfd p[2] = {{wakeFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        // A timeout of -1 waits without limit; only a signal restarts the wait.
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            ThrowSerialException("poll", errno);
        }
        if (p[0].revents != 0)
            return SerialWaitResult::WakeUp;
        // A hung-up line also reports POLLIN, but there is nothing left to read on it.
        if (p[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return SerialWaitResult::HangUp;
        // Any other event set loops back and polls again.
        if (p[1].revents & POLLIN)
            return SerialWaitResult::Input;
    }
}

std::string ConfigureLine(termios& settings, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                          SerialStopBits stopBits, SerialFlowControl flowControl, std::uint32_t& bitsPerCharacter)
{
    speed_t speed = 0;
    tcflag_t sizeFlag = 0;
    // Every check comes before the first write to `settings`, so a refused value leaves it exactly
    // as passed.
    if (!FindBaudCode(baud, speed))
        return "baud rate " + std::to_string(baud);
    if (!FindDataBitsFlag(dataBits, sizeFlag))
        return std::to_string(dataBits) + " data bits";
    if (stopBits == SerialStopBits::OneAndHalf)
        return "1.5 stop bits";
    // termios can only express the RTS/CTS handshake (CRTSCTS), so handshakes using DSR or DTR are
    // refused.
    if (flowControl == SerialFlowControl::CtsDtr || flowControl == SerialFlowControl::DsrRts ||
        flowControl == SerialFlowControl::DsrDtr)
        return "DSR/DTR handshake";

    std::uint32_t bits = 1;  // the start bit
    // Raw mode: no break, parity-mark or CR/LF translation on input, no output processing, no
    // echo, line editing or signal characters.
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CLOCAL ignores the modem status lines, and CREAD turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    // With both at 0, a read returns at once with whatever is there.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);

    // An unknown parity, stop-bit or flow code leaves the port's own setting and adds no bit.
    const tcflag_t parityFlags = PARENB | PARODD | CMSPAR;
    tcflag_t paritySetting = 0;
    switch (parity) {
    case SerialParity::Even: paritySetting = PARENB; break;
    case SerialParity::Mark: paritySetting = PARENB | PARODD | CMSPAR; break;
    case SerialParity::None: paritySetting = 0; break;
    case SerialParity::Odd: paritySetting = PARENB | PARODD; break;
    case SerialParity::Space: paritySetting = PARENB | CMSPAR; break;
    // An unknown parity code keeps the device's current parity bits unchanged.
    default: paritySetting = settings.c_cflag & parityFlags; break;
    }
    settings.c_cflag = (settings.c_cflag & ~parityFlags) | paritySetting;
    // Only a known parity adds a bit; None and unknown codes add none.
    if (parity == SerialParity::Even || parity == SerialParity::Mark || parity == SerialParity::Odd ||
        parity == SerialParity::Space)
        ++bits;

    settings.c_cflag = (settings.c_cflag & ~CSIZE) | sizeFlag;
    // For example, 7 data bits with even parity and two stop bits: 1 + 1 + 7 + 1 + 1 = 11 bits.
    bits += dataBits + 1;  // data bits and the first stop bit

    if (stopBits == SerialStopBits::One) {
        settings.c_cflag &= ~CSTOPB;
    } else if (stopBits == SerialStopBits::Two) {
        settings.c_cflag |= CSTOPB;
        ++bits;
    }

    // An unknown flow code keeps the current CRTSCTS and IXON/IXOFF flags.
    if (flowControl == SerialFlowControl::None) {
        settings.c_cflag &= ~CRTSCTS;
        settings.c_iflag &= ~(IXON | IXOFF);
    } else if (flowControl == SerialFlowControl::CtsRts) {
        settings.c_cflag |= CRTSCTS;
        settings.c_iflag &= ~(IXON | IXOFF);
    } else if (flowControl == SerialFlowControl::XonXoff) {
        settings.c_cflag &= ~CRTSCTS;
        settings.c_iflag |= IXON | IXOFF;
        // The start and stop characters that software flow control sends and obeys.
        settings.c_cc[VSTART] = 0x11;
        settings.c_cc[VSTOP] = 0x13;
    }
    bitsPerCharacter = bits;
    return {};
}
