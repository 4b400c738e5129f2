// One serial port of the system: open with line settings, modem lines, purge, queue counts, bounded writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct termios;

// The codes are stored and passed around as integers; a value outside the list leaves the port's own setting.
enum class SerialParity : std::uint32_t { Even = 0, Mark = 1, None = 2, Odd = 3, Space = 4 };
enum class SerialStopBits : std::uint32_t { One = 0, OneAndHalf = 1, Two = 2 };
enum class SerialFlowControl : std::uint32_t { None = 0, CtsRts = 1, CtsDtr = 2, DsrRts = 3, DsrDtr = 4, XonXoff = 5 };

// What waiting on an open port ended with.
enum class SerialWaitResult { Input, WakeUp, HangUp };

// Owns the port's descriptor: opened exclusively (TIOCEXCL and flock), raw, non-blocking; the line
// settings found at open are put back at close. Every failing system call throws a CSerialException
// carrying the device path, the call and its errno. Not copyable. One thread opens and closes the port;
// while it is open a second thread may wait on it, read it and change the modem lines.
class CSerialPort
{
public:
    CSerialPort();
    // Closes the port; never throws.
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // "/dev/ttyS<N-1>" for N >= 1, empty for other numbers.
    static std::wstring DevicePathOfNumber(int portNumber);
    // A name without '/' is taken under "/dev/"; a path is used as it stands.
    static std::wstring DevicePathOfName(const std::wstring& portName);
    // Whether the search should try `path`: it opens as a terminal device, or a device is there that cannot be
    // opened here (not this user's to open, in use), which the search then reports with its reason. False for a
    // path where no device is, or a file that opens but is no terminal. Opens it briefly without taking it (no
    // lock, no settings).
    static bool IsSerialDeviceCandidate(const std::wstring& path);

    // Opens and configures the port; an open port is closed first. 1.5 stop bits, flow control with a
    // DSR or DTR handshake, a data-bit count outside 5..8 and an unknown baud rate are refused (EINVAL).
    // A device that is in use by another opener is refused (EBUSY); on any failure nothing stays open.
    virtual void Open(int portNumber, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                      SerialStopBits stopBits, SerialFlowControl flowControl);
    virtual void Open(const std::wstring& portName, std::uint32_t baud, SerialParity parity,
                      std::uint8_t dataBits, SerialStopBits stopBits, SerialFlowControl flowControl);
    // Restores the settings found at open and releases the device; closing a closed port does nothing.
    virtual void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Modem lines and software flow. A device without modem lines (a pseudo-terminal) is reported once
    // through OnUnsupportedCall and otherwise ignored.
    virtual void ClearDTR();
    virtual void ClearRTS();
    virtual void SetDTR();
    virtual void SetRTS();
    virtual void SetXOFF();
    virtual void SetXON();

    // Drop what the driver holds in its input or output queue.
    virtual void PurgeRx();
    void PurgeTx();

    // Bytes in the driver's input and output queues. The input count includes bytes the driver has received and not
    // yet handed to the terminal's reading side: it waits for that hand-over, which a loaded machine may delay.
    virtual std::uint32_t GetRxCount();
    virtual std::uint32_t GetTxCount();

    // Milliseconds that `byteCount` characters take on the line (truncated); 0 while no baud rate is set.
    std::uint32_t GetTransmitTime(std::uint32_t byteCount) const;
    // Writes the bytes, waiting for room at most their transmit time + 500 ms; returns how many the
    // driver took (fewer when that time ran out).
    std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t count);
    // Reads what the driver holds, at most `capacity` bytes, without waiting; 0 when nothing is there.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t capacity);
    // Waits without time-out until input arrives, the line hangs up, or `wakeFd` becomes readable.
    SerialWaitResult WaitForEvent(int wakeFd);

    std::uint32_t GetBaudRate() const { return m_baud; }
    std::uint32_t GetBitsPerCharacter() const { return m_bitsPerCharacter; }
    // The device path of the open (or last opened) port.
    const std::wstring& GetDevicePath() const { return m_devicePath; }

protected:
    // Called the first time after open that the device refuses a modem-line call as unsupported.
    virtual void OnUnsupportedCall(const char* /*call*/) {}

private:
    void OpenPath(const std::wstring& path, std::uint32_t baud, SerialParity parity, std::uint8_t dataBits,
                  SerialStopBits stopBits, SerialFlowControl flowControl);
    [[noreturn]] void ThrowSerialException(const std::string& call, int errorCode) const;
    void ModemLines(unsigned long request, int lines, const char* call);
    void FlowCommand(int action, const char* call);
    void Flush(int queue, const char* call);

    int m_fd = -1;
    std::uint32_t m_baud = 0;
    std::uint32_t m_bitsPerCharacter = 0;
    std::wstring m_devicePath;
    // The line settings found at open, put back at close.
    std::unique_ptr<termios> m_savedSettings;
    std::atomic<bool> m_modemLinesUnsupported{false};
};
