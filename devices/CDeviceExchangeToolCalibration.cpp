// The battery, clock-calibration and channel-calibration tasks of the exchange tool: single transfers to the
// logger's command addresses.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CoProtocol.h"
#include "comm/ProtocolResult.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/NumberText.h"
#include "foundation/ResourceStrings.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using ProtocolResult::RES_OK;

namespace {

constexpr int kInfo = 1;

// Command codes handed to the bus's by-address calls: every read in this file goes out with the
// first, every write with the second.
constexpr std::uint8_t kReadEeprom = 0x12;
constexpr std::uint8_t kWriteEeprom = 0x13;
// Type codes as GetVariableTypeSize sizes them: 0 is one byte and 6 is four, which is why a float
// transfer moves kFloatBytes per element.
constexpr std::uint8_t kTypeByte = 0;
constexpr std::uint8_t kTypeFloat = 6;
constexpr std::size_t kFloatBytes = 4;
// The bus call takes the element count as one byte.
constexpr std::size_t kMaxElementsPerTransfer = 255;

// Command addresses of the logger; each takes one variable per transfer. The calibration block
// spans 0xFF000100 to 0xFF000107, and 0xFF000106 is not used here.
constexpr std::uint32_t kBatteryReplacedAddress = 0xFF000010;
constexpr std::uint32_t kClockCalibrationAddress = 0xFF000020;
constexpr std::uint32_t kPointCountAddress = 0xFF000100;
constexpr std::uint32_t kCalibrationModeAddress = 0xFF000101;
constexpr std::uint32_t kPointValuesAddress = 0xFF000102;
constexpr std::uint32_t kChannelAddress = 0xFF000103;
constexpr std::uint32_t kAdcCodeAddress = 0xFF000104;
constexpr std::uint32_t kPointAddress = 0xFF000105;
constexpr std::uint32_t kCalibrateAddress = 0xFF000107;

// Texts with their own identifiers; the command handlers below pass their first, failure and
// success texts as bare numbers.
constexpr std::uint32_t IDS_ERROR_WHILE_READING = 45348;
constexpr std::uint32_t IDS_CALIBRATION_BUFFER_NOT_WHOLE = 41990;
constexpr std::uint32_t IDS_CALIBRATION_BUFFER_TOO_LARGE = 41991;
constexpr std::uint32_t IDS_CALIBRATION_NO_BUFFER = 41992;

// Texts of one command: the first line, the failure and the success.
struct CommandTexts {
    std::uint32_t first;
    std::uint32_t failure;
    std::uint32_t success;
};

// The logger's address as one byte. A negative address, or one above 255 such as 300, gives 0;
// callers hand the result to the bus without checking it.
std::uint8_t BusAddress(const CDetectedDevice& device)
{
    return device.m_busAddress >= 0 && device.m_busAddress <= 255 ? static_cast<std::uint8_t>(device.m_busAddress)
                                                                  : 0;
}

}  // namespace

// Logs the first text with the serial number and the task's float, sends that float as one element
// of type 6, then reports the failure text with the bus result or logs the success text without
// arguments. m_floatValue is only read, never changed.
bool CDeviceExchangeTool::WriteCommandFloat(CExchangeTask& task, std::uint32_t address, std::uint32_t first,
                                            std::uint32_t failure, std::uint32_t success)
{
    const CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo, FormatResourceString(first, device.GetSerialNumber(), FormatG(task.m_floatValue)));
    // The float's raw bytes in host order, with no conversion: on a little-endian host 1.0f goes
    // out as 00 00 80 3F.
    const auto bytes = std::bit_cast<std::array<std::uint8_t, kFloatBytes>>(task.m_floatValue);
    const std::uint8_t result = m_bus.WriteVarByAddress(BusAddress(device), kWriteEeprom, address,
                                                        std::span<const std::uint8_t>(bytes), 1, kTypeFloat);
    if (result != RES_OK) {
        Report(task, FormatResourceString(failure, CoProtocol::GetResultText(result)));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(success));
    return true;
}

// Unlike the float command, this one logs no first line, so each caller logs its own before
// calling.
bool CDeviceExchangeTool::WriteCommandByte(CExchangeTask& task, std::uint32_t address, std::uint8_t value,
                                           std::uint32_t failure, std::uint32_t success)
{
    const std::uint8_t data[1] = {value};
    const std::uint8_t result =
        m_bus.WriteVarByAddress(BusAddress(*task.m_device), kWriteEeprom, address, data, 1, kTypeByte);
    if (result != RES_OK) {
        Report(task, FormatResourceString(failure, CoProtocol::GetResultText(result)));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(success));
    return true;
}

bool CDeviceExchangeTool::ReplaceBattery(CExchangeTask& task)
{
    // Each handler passes three consecutive text numbers: the first, the failure and the success
    // text.
    return WriteCommandFloat(task, kBatteryReplacedAddress, 45490, 45491, 45492);
}

bool CDeviceExchangeTool::CalibrateClock(CExchangeTask& task)
{
    return WriteCommandFloat(task, kClockCalibrationAddress, 45500, 45501, 45502);
}

bool CDeviceExchangeTool::EnableCalibrationMode(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45620, task.m_device->GetSerialNumber()));
    // Enable and disable write to the same address and differ only in the byte: 1 turns the mode
    // on, 0 turns it off.
    return WriteCommandByte(task, kCalibrationModeAddress, 1, 45621, 45622);
}

bool CDeviceExchangeTool::DisableCalibrationMode(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45623, task.m_device->GetSerialNumber()));
    return WriteCommandByte(task, kCalibrationModeAddress, 0, 45624, 45625);
}

bool CDeviceExchangeTool::SelectCalibrationChannel(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45627, task.m_device->GetSerialNumber(),
                                            static_cast<int>(task.m_byteValue)));
    // The channel goes out as the task's raw byte, and the log shows the same number, unlike the
    // point, which the log shifts by one.
    return WriteCommandByte(task, kChannelAddress, task.m_byteValue, 45628, 45629);
}

bool CDeviceExchangeTool::SelectCalibrationPoint(CExchangeTask& task)
{
    // The text counts points from 1, the logger from 0.
    LogWithPort(kInfo, FormatResourceString(45630, task.m_device->GetSerialNumber(),
                                            static_cast<unsigned>(task.m_byteValue) + 1u));
    return WriteCommandByte(task, kPointAddress, task.m_byteValue, 45631, 45632);
}

bool CDeviceExchangeTool::CalibrateChannel(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45639, task.m_device->GetSerialNumber()));
    return WriteCommandByte(task, kCalibrateAddress, 0, 45640, 45641);
}

bool CDeviceExchangeTool::ReadCalibrationPointCount(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45633, task.m_device->GetSerialNumber()));
    // Starts at 0, and the task is only touched on success, so a failed read leaves m_byteValue as
    // it was.
    std::uint8_t count = 0;
    const std::uint8_t result = m_bus.ReadVarByAddress(BusAddress(*task.m_device), kReadEeprom, kPointCountAddress,
                                                       std::span<std::uint8_t>(&count, 1), 1, kTypeByte);
    if (result != RES_OK) {
        Report(task, FormatResourceString(IDS_ERROR_WHILE_READING, CoProtocol::GetResultText(result)));
        return false;
    }
    // Overwrites the task's byte value, the field that the channel and point selections take as
    // input.
    task.m_byteValue = count;
    LogWithPort(kInfo, FormatResourceString(45634, static_cast<unsigned>(count)));
    return true;
}

bool CDeviceExchangeTool::ReadCalibrationPoints(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45635, task.m_device->GetSerialNumber()));
    CSmartTempBuffer* buffer = task.m_buffer;
    // A negative size counts as no buffer, the same as a null one or an empty one.
    if (buffer == nullptr || buffer->GetSize() <= 0) {
        Report(task, LoadResourceString(IDS_CALIBRATION_NO_BUFFER));
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(buffer->GetSize());
    auto* bytes = static_cast<std::uint8_t*>(buffer->GetBuffer());
    // Example: 12 bytes give 3 floats; 10 bytes fail here; 1024 bytes make 256 floats and fail at
    // the next check, because the count must fit the bus call's byte.
    if (size % kFloatBytes != 0) {
        Report(task, FormatResourceString(IDS_CALIBRATION_BUFFER_NOT_WHOLE, static_cast<std::uint64_t>(size)));
        return false;
    }
    const std::size_t count = size / kFloatBytes;
    if (count > kMaxElementsPerTransfer) {
        Report(task, FormatResourceString(IDS_CALIBRATION_BUFFER_TOO_LARGE, static_cast<std::uint64_t>(count),
                                          static_cast<std::uint64_t>(kMaxElementsPerTransfer)));
        return false;
    }
    // The logger's values are read in place into the caller's buffer, which the tool neither owns
    // nor frees.
    const std::uint8_t result =
        m_bus.ReadVarByAddress(BusAddress(*task.m_device), kReadEeprom, kPointValuesAddress,
                               std::span<std::uint8_t>(bytes, size), static_cast<std::uint8_t>(count),
                               kTypeFloat);
    if (result != RES_OK) {
        Report(task, FormatResourceString(IDS_ERROR_WHILE_READING, CoProtocol::GetResultText(result)));
        return false;
    }
    std::wstring values;
    // Each value goes into the log in brackets, one after another, read from unaligned buffer
    // bytes through memcpy.
    for (std::size_t i = 0; i < count; ++i) {
        float value = 0.0f;
        std::memcpy(&value, bytes + i * kFloatBytes, kFloatBytes);
        values += L"[" + FormatG(value) + L"]";
    }
    LogWithPort(kInfo, FormatResourceString(45636, values));
    return true;
}

bool CDeviceExchangeTool::ReadAdcCode(CExchangeTask& task)
{
    LogWithPort(kInfo, FormatResourceString(45637, task.m_device->GetSerialNumber()));
    // The bytes start zeroed, and the task's float is only set once the read has succeeded.
    std::array<std::uint8_t, kFloatBytes> bytes{};
    const std::uint8_t result = m_bus.ReadVarByAddress(BusAddress(*task.m_device), kReadEeprom, kAdcCodeAddress,
                                                       std::span<std::uint8_t>(bytes), 1, kTypeFloat);
    if (result != RES_OK) {
        Report(task, FormatResourceString(IDS_ERROR_WHILE_READING, CoProtocol::GetResultText(result)));
        return false;
    }
    // The four bytes are taken in host order, the reverse of the bit_cast in WriteCommandFloat.
    task.m_floatValue = std::bit_cast<float>(bytes);
    LogWithPort(kInfo, FormatResourceString(45638, FormatG(task.m_floatValue)));
    return true;
}
