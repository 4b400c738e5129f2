// The device search's worker for one serial port: opens it, identifies the logger there, reads its label and serial number.
#pragma once

#include "foundation/CLoggable.h"
#include "foundation/CVThread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class CDetectedDevice;
class CoQBus;
class CoSerialPort;

// Made and started by CLoggerSleuthhound, one per port. The worker builds its whole stack (port, connection,
// device-map library, bus) on its own thread for the length of its run and shares nothing with other workers
// but the shared logger. Its results (GetDevice, HasError, GetErrorText) are read once its thread has ended.
// It looks at its running flag before each identification attempt, while an attempt waits for its reply or reads
// it, and during the pause after an answer; a logger once identified has its label and serial number read whatever
// the flag says. Log section "CLoggerSleuthhoundThread".
class CLoggerSleuthhoundThread : public CVThread, public CLoggable
{
public:
    static constexpr std::chrono::milliseconds kDefaultAnswerPause{1000};
    // How often the answer pause looks at the running flag.
    static constexpr std::chrono::milliseconds kStopPoll{50};

    explicit CLoggerSleuthhoundThread(const std::wstring& portName);
    // Waits for the run to end.
    ~CLoggerSleuthhoundThread() override;

    std::wstring GetPortName() const { return m_portName; }
    std::wstring GetErrorText() const { return m_errorText; }
    bool HasError() const { return m_hasError; }
    // The logger found on the port, or null; owned by the worker.
    const CDetectedDevice* GetDevice() const { return m_device.get(); }

    // How long the worker waits after a logger has answered the identification, so that the replies of
    // further loggers on the line die away before the next request (tests shorten it).
    void SetAnswerPause(std::chrono::milliseconds pause) { m_answerPause = pause; }

    // "<port>: <text>" to the shared log, when set, and to the own log.
    void Log(int level, const std::wstring& text);

protected:
    void Run(void* parameter) override;

private:
    // Up to three broadcast identification requests while the running flag is set: the first result other
    // than 255 (after the answer pause), else 255, or 225 when no attempt was made or every one failed on
    // the port. A port lost during an attempt is the worker's error, and so is one where no logger answered
    // while another device kept sending on the line.
    std::uint8_t IdentifyDevice(CoQBus& bus, CoSerialPort& port);
    // The answer pause, cut short when the running flag is cleared.
    void PauseAfterAnswer();
    // Reads the identity recorded for the answering address into a new detected logger; false when the
    // identification result does not count as identified (the error is set).
    bool TakeIdentity(CoQBus& bus, std::uint8_t result, std::uint8_t address);
    void ReadDeviceLabel(CoQBus& bus);
    void ReadDeviceSerialNumber(CoQBus& bus);
    void SetError(int level, const std::wstring& text);
    // Decodes code page 1251 bytes up to the first zero; false (with the error set) when that fails.
    bool DecodeText(const std::uint8_t* bytes, std::size_t count, std::wstring& text);

    const std::wstring m_portName;
    std::wstring m_errorText;
    bool m_hasError = false;
    std::unique_ptr<CDetectedDevice> m_device;
    std::chrono::milliseconds m_answerPause = kDefaultAnswerPause;
};
