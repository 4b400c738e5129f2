// Probing one port: opening it, identifying the logger with retries, reading its label and serial number.
#include "devices/CLoggerSleuthhoundThread.h"

#include "comm/CSerialException.h"
#include "comm/CoQBus.h"
#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "comm/CvDevMapper.h"
#include "comm/ProtocolResult.h"
#include "comm/QBusChecksum.h"
#include "devices/CDetectedDevice.h"
#include "devices/PortAccessAdvice.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

using namespace ProtocolResult;

namespace {

constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

constexpr std::uint32_t IDS_TO_UNICODE_FAILED = 40006;
constexpr std::uint32_t IDS_PORT_SCAN_STARTED = 45180;
constexpr std::uint32_t IDS_PORT_OPEN_FAILED = 45181;
constexpr std::uint32_t IDS_PORT_OPEN_ERROR = 45182;
constexpr std::uint32_t IDS_DEVICE_FOUND = 45183;
constexpr std::uint32_t IDS_INTERNAL_NAME = 45184;
constexpr std::uint32_t IDS_FIRMWARE_VERSION = 45185;
constexpr std::uint32_t IDS_PROTOCOL_VERSION = 45186;
constexpr std::uint32_t IDS_NO_MEMORY_CARD_WARNING = 45187;
constexpr std::uint32_t IDS_IDENTIFY_CHECKSUM = 45188;
constexpr std::uint32_t IDS_IDENTIFY_PACKET = 45189;
constexpr std::uint32_t IDS_IDENTIFY_ERROR = 45190;
constexpr std::uint32_t IDS_PORT_SCAN_COMPLETED = 45191;
constexpr std::uint32_t IDS_TRANSMIT_FAILED = 45192;
constexpr std::uint32_t IDS_FOREIGN_TRAFFIC = 45196;
constexpr std::uint32_t IDS_LABEL = 45200;
constexpr std::uint32_t IDS_NO_MEMORY_CARD = 45201;
constexpr std::uint32_t IDS_NO_LABEL_VARIABLE = 45202;
constexpr std::uint32_t IDS_LABEL_READ_FAILED = 45203;
constexpr std::uint32_t IDS_SERIAL_NUMBER = 45210;
constexpr std::uint32_t IDS_SERIAL_NOT_SPECIFIED = 45211;
constexpr std::uint32_t IDS_SERIAL_READ_FAILED = 45212;
constexpr std::uint32_t IDS_TO_MULTIBYTE_FAILED = 45220;

constexpr int kIdentifyAttempts = 3;
constexpr std::uint32_t kStrayInputWaitMs = 200;
constexpr wchar_t kLabelVariable[] = L"Label";
constexpr std::uint8_t kLabelLength = 20;
constexpr std::uint8_t kIdentityBlockFunction = 0x12;
constexpr std::uint32_t kIdentityBlockAddress = 32;
constexpr std::uint32_t kKX5IdentityBlockAddress = 288;
constexpr std::uint8_t kIdentityBlockLength = 16;
constexpr std::size_t kSerialNumberLength = 14;
constexpr std::uint8_t kByteType = 0;

// Whether the open failed because this user may not open the port.
bool IsAccessRefusal(const std::exception& error)
{
    // Only a CSerialException carries an errno code; any other exception type never counts as a
    // refusal.
    const auto* serial = dynamic_cast<const CSerialException*>(&error);
    return serial != nullptr && (serial->GetErrorCode() == EACCES || serial->GetErrorCode() == EPERM);
}

// Two sentences on one line of the search's error list: the first gets its full stop (a system error text has
// none), then a blank.
std::wstring JoinSentences(std::wstring first, const std::wstring& second)
{
    // For example, "Access denied" and the advice give "Access denied. <advice>"; a first part
    // already ending in '.', '!' or '?' is left as it is.
    if (!first.empty() && first.back() != L'.' && first.back() != L'!' && first.back() != L'?')
        first += L'.';
    return first + L' ' + second;
}

}

CLoggerSleuthhoundThread::CLoggerSleuthhoundThread(const std::wstring& portName)
    : m_portName(portName)
{
    ConfigureLog(L"CLoggerSleuthhoundThread");
}

CLoggerSleuthhoundThread::~CLoggerSleuthhoundThread()
{
    // Waits for a running probe, so Run never touches this object's members after it is gone.
    StopAndWait();
}

void CLoggerSleuthhoundThread::Log(int level, const std::wstring& text)
{
    // Every line carries the port name, because all workers log at once into the shared logger.
    LogBoth(level, m_portName + L": " + text);
}

void CLoggerSleuthhoundThread::SetError(int level, const std::wstring& text)
{
    // A later error replaces the earlier text; m_hasError stays set once any error was recorded.
    m_errorText = text;
    m_hasError = true;
    Log(level, text);
}

bool CLoggerSleuthhoundThread::DecodeText(const std::uint8_t* bytes, std::size_t count, std::wstring& text)
{
    // Takes bytes up to the first zero or up to `count`, so a field that fills its whole width
    // without a terminator is decoded whole.
    std::size_t length = 0;
    while (length < count && bytes[length] != 0)
        ++length;
    if (!CharacterSetConvertTool().MultiByteToUnicode(std::string(bytes, bytes + length), text)) {
        SetError(kError, LoadResourceString(IDS_TO_UNICODE_FAILED));
        return false;
    }
    return true;
}

void CLoggerSleuthhoundThread::Run(void*)
{
    // Cleared at the start so that a repeated run reports nothing from the previous one.
    m_errorText.clear();
    m_hasError = false;
    m_device.reset();
    Log(kInfo, LoadResourceString(IDS_PORT_SCAN_STARTED));

    // The whole stack lives on this thread for this run; declared in the order it is torn down backwards.
    CoSerialPort port(m_portName, 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    port.SetSharedLogger(GetSharedLogger());
    try {
        port.Reopen();
        if (!port.IsActive()) {
            SetError(kError, LoadResourceString(IDS_PORT_OPEN_FAILED));
            // A stopped thread makes IdentifyDevice's loop, which runs only while IsRunning, try
            // nothing; it then returns RES_UNKNOWN and no logger is looked for.
            RequestStop();
        }
    } catch (const std::exception& error) {
        std::wstring text = FormatResourceString(IDS_PORT_OPEN_ERROR, GetExceptionMessage(error));
        PortAccessFacts facts;
        // Advice is added only for EACCES or EPERM, and only when the facts about the port can be
        // read.
        if (IsAccessRefusal(error) && PortAccessFacts::Read(port.GetPortName(), facts))
            text = JoinSentences(std::move(text), PortAccessAdvice(facts));
        SetError(kError, text);
        RequestStop();
    }

    // The UART, mapper and bus are declared after the port, so they are destroyed before it.
    CoUART uart;
    uart.SetSharedLogger(GetSharedLogger());
    uart.AttachPort(&port);
    CvDevMapper devMapper;
    devMapper.SetSharedLogger(GetSharedLogger());
    // A bus of this run only: its device table points into this run's device-map library.
    CoQBus bus;
    bus.SetSharedLogger(GetSharedLogger());
    bus.SetDevMapper(&devMapper);
    bus.SetCurrentDevMap(nullptr);
    bus.SetConnection(&uart);
    // The bus waits 200 ms for stray input to drain.
    bus.SetDrainWaitMs(kStrayInputWaitMs);

    // The search's stop reaches into the identification's waits; the label and the serial number of a logger that
    // answered are still read to their end.
    bus.SetStopRequest([this] { return !IsRunning(); });
    const std::uint8_t result = IdentifyDevice(bus, port);
    // The stop hook is removed before the label and serial reads, so the search limit cannot cut
    // them short.
    bus.SetStopRequest(nullptr);
    // RES_UNKNOWN (no attempt made or transmit failure) and RES_NO_RESPONSE leave nothing to take;
    // checksum and format errors still go to TakeIdentity, which records them.
    if (result != RES_UNKNOWN && result != RES_NO_RESPONSE) {
        // The address is taken from the reply to the broadcast request.
        const std::uint8_t address = bus.GetQuery().m_reply.m_address;
        // A broken packet names no device: it may have been another device's traffic.
        if (result != RES_BAD_FORMAT)
            Log(kInfo, FormatResourceString(IDS_DEVICE_FOUND, static_cast<int>(address)));
        // TakeIdentity creates m_device only for an identity result, so the reads below always
        // have a device.
        if (TakeIdentity(bus, result, address)) {
            // The flag comes from HasDevMap; without a device map the label is not read and only a
            // warning is logged.
            if (m_device->m_hasMemoryCard != 0)
                ReadDeviceLabel(bus);
            else
                Log(kWarning, LoadResourceString(IDS_NO_MEMORY_CARD_WARNING));
            // The serial number is read whether or not the label was read.
            ReadDeviceSerialNumber(bus);
        }
    }
    // The port name is set even when a later read recorded an error; the search then reports the
    // error and does not keep this device.
    if (m_device)
        m_device->SetPortName(m_portName);

    // Pointers are detached in reverse order of attachment, after the port is closed and before
    // the locals are destroyed.
    if (port.IsActive())
        port.Close();
    bus.SetConnection(nullptr);
    bus.SetDevMapper(nullptr);
    bus.SetCurrentDevMap(nullptr);
    uart.AttachPort(nullptr);
    Log(kInfo, LoadResourceString(IDS_PORT_SCAN_COMPLETED));
}

std::uint8_t CLoggerSleuthhoundThread::IdentifyDevice(CoQBus& bus, CoSerialPort& port)
{
    std::uint8_t result = RES_UNKNOWN;
    bool heardForeignTraffic = false;
    // At most three attempts; no further attempt begins once the search has asked this worker to
    // stop.
    for (int attempt = 0; attempt < kIdentifyAttempts && IsRunning(); ++attempt) {
        result = RES_UNKNOWN;
        try {
            // A broadcast request, since the logger's bus address is not known yet.
            result = bus.RequestIdentity(CoQBus::kBroadcastAddress);
            // Foreign traffic heard on any attempt counts, even if the last attempt heard none.
            heardForeignTraffic = heardForeignTraffic || bus.HeardForeignTraffic();
            // The connection swallows port errors; a port that was lost (an adapter pulled out) shows here.
            if (!port.IsActive()) {
                SetError(kError, LoadResourceString(IDS_TRANSMIT_FAILED));
                result = RES_UNKNOWN;
                continue;
            }
        } catch (const std::exception&) {
            SetError(kError, LoadResourceString(IDS_TRANSMIT_FAILED));
            result = RES_UNKNOWN;
            continue;
        }
        // An exchange that the search's stop ended says nothing of the port (a stream's packet cut short is no
        // broken reply): as when nothing answered, the port is named for the traffic heard before or for the limit.
        if (!IsRunning() && result != RES_OK && result != RES_NO_DEVMAP && result != RES_DEVMAP_ERROR)
            result = RES_NO_RESPONSE;
        // Any answer other than silence ends the retries, broken ones included; each one is
        // followed by the answer pause.
        if (result != RES_NO_RESPONSE) {
            PauseAfterAnswer();
            return result;
        }
    }
    // No logger answered, but the line is not idle: another device (a GPS receiver, a console) sends on it.
    if (result == RES_NO_RESPONSE && heardForeignTraffic)
        SetError(kWarning, LoadResourceString(IDS_FOREIGN_TRAFFIC));
    // Gives the last attempt's result, or RES_UNKNOWN when no attempt was made.
    return result;
}

void CLoggerSleuthhoundThread::PauseAfterAnswer()
{
    // Sleeps in slices of at most kStopPoll, so a stop request ends the pause within one slice.
    const auto end = std::chrono::steady_clock::now() + m_answerPause;
    while (IsRunning()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kStopPoll));
    }
}

bool CLoggerSleuthhoundThread::TakeIdentity(CoQBus& bus, std::uint8_t result, std::uint8_t address)
{
    // Only RES_OK and the two device-map results carry an identity; every other result records a
    // warning and makes no device.
    switch (result) {
    case RES_OK:
    case RES_NO_DEVMAP:
    case RES_DEVMAP_ERROR:
        break;
    case RES_RX_CHECKSUM:
    case RES_TX_CHECKSUM:
        SetError(kWarning, LoadResourceString(IDS_IDENTIFY_CHECKSUM));
        return false;
    case RES_BAD_FORMAT:
        SetError(kWarning, LoadResourceString(IDS_IDENTIFY_PACKET));
        return false;
    default:
        // The result code is formatted as a signed 8-bit number.
        SetError(kWarning, FormatResourceString(IDS_IDENTIFY_ERROR, static_cast<std::int8_t>(result)));
        return false;
    }

    const CharacterSetConvertTool convert;
    std::wstring name;
    std::wstring version;
    // A failed conversion records an error, but the device is still made with whatever name and
    // version were converted.
    if (!convert.MultiByteToUnicode(bus.GetDeviceName(address), name)
        || !convert.MultiByteToUnicode(bus.GetDeviceVersion(address), version))
        SetError(kError, LoadResourceString(IDS_TO_UNICODE_FAILED));

    m_device = std::make_unique<CDetectedDevice>();
    m_device->m_busAddress = address;
    m_device->SetInternalName(name);
    m_device->SetFirmwareVersion(version);
    m_device->m_protocolVersion = bus.GetProtocolVersion(address);
    m_device->m_hasMemoryCard = bus.HasDevMap(address) ? 1 : 0;
    Log(kInfo, FormatResourceString(IDS_INTERNAL_NAME, name));
    Log(kInfo, FormatResourceString(IDS_FIRMWARE_VERSION, version));
    Log(kInfo, FormatResourceString(IDS_PROTOCOL_VERSION, static_cast<unsigned>(m_device->m_protocolVersion)));
    return true;
}

void CLoggerSleuthhoundThread::ReadDeviceLabel(CoQBus& bus)
{
    std::string variable;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(kLabelVariable, variable)) {
        SetError(kError, LoadResourceString(IDS_TO_MULTIBYTE_FAILED));
        return;
    }
    // One byte more than the label; the read fills only the first 20, so the last byte stays zero.
    std::array<std::uint8_t, kLabelLength + 1> buffer{};
    const auto address = static_cast<std::uint8_t>(m_device->m_busAddress);
    const std::uint8_t result =
        bus.ReadVarByName(address, variable, std::span(buffer).first(kLabelLength), kLabelLength, kByteType);
    if (result == RES_OK) {
        std::wstring label;
        if (!DecodeText(buffer.data(), kLabelLength, label))
            return;
        m_device->SetLabel(label);
        Log(kInfo, FormatResourceString(IDS_LABEL, label));
    } else if (result == RES_NO_DEVMAP) {
        SetError(kError, LoadResourceString(IDS_NO_MEMORY_CARD));
    } else if (result == RES_BAD_VARIABLE) {
        SetError(kError, FormatResourceString(IDS_NO_LABEL_VARIABLE, kLabelVariable));
    } else {
        SetError(kError, FormatResourceString(IDS_LABEL_READ_FAILED, static_cast<std::int8_t>(result)));
    }
}

void CLoggerSleuthhoundThread::ReadDeviceSerialNumber(CoQBus& bus)
{
    std::array<std::uint8_t, kIdentityBlockLength> block{};
    const auto address = static_cast<std::uint8_t>(m_device->m_busAddress);
    // KX5 loggers keep their 16-byte identity block at address 288; all others keep it at 32.
    const std::uint32_t blockAddress = m_device->IsKX5() ? kKX5IdentityBlockAddress : kIdentityBlockAddress;
    const std::uint8_t result =
        bus.ReadVarByAddress(address, kIdentityBlockFunction, blockAddress, block, kIdentityBlockLength, kByteType);
    if (result != RES_OK) {
        SetError(kError, FormatResourceString(IDS_SERIAL_READ_FAILED, CoProtocol::GetResultText(result)));
        return;
    }
    // Bytes 14 and 15 hold the CRC-16 of the number, high byte first.
    const std::uint16_t crc = CalcCRC16(0xFFFF, std::span<const std::uint8_t>(block.data(), kSerialNumberLength));
    if (block[14] != (crc >> 8) || block[15] != (crc & 0xFF)) {
        // A mismatch is only logged, not set as an error, so the search still keeps the logger,
        // without a serial number.
        Log(kWarning, LoadResourceString(IDS_SERIAL_NOT_SPECIFIED));
        return;
    }
    std::wstring serialNumber;
    // The number is decoded up to its first zero byte within the 14 bytes.
    if (!DecodeText(block.data(), kSerialNumberLength, serialNumber))
        return;
    m_device->SetSerialNumber(serialNumber);
    Log(kInfo, FormatResourceString(IDS_SERIAL_NUMBER, serialNumber));
}
