// The identity, label and address tasks of the exchange tool.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/ProtocolResult.h"
#include "comm/QBusChecksum.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

using namespace ProtocolResult;

namespace {

// Severity levels passed to LogWithPort, from plain information up to errors.
constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

// EEPROM address of the identity block on most loggers. KX5 loggers keep it at
// kKX5IdentityBlockAddress instead, and IdentityBlockAddress picks between the two.
constexpr std::uint32_t kIdentityBlockAddress = 32;
constexpr std::uint32_t kKX5IdentityBlockAddress = 288;
// The block is 16 bytes. Bytes 0 to 13 hold the serial number, padded with zeros. Bytes 14 and 15
// hold its CRC, high byte first.
constexpr std::size_t kIdentityBlockSize = 16;
constexpr std::size_t kSerialNumberBytes = 14;
constexpr std::uint8_t kReadEeprom = 0x12;
constexpr std::uint8_t kWriteEeprom = 0x13;
// Write function used for the label when the device map gives the variable a memory address.
constexpr std::uint8_t kWriteMemoryByElement = 0x03;
constexpr std::uint8_t kTypeByte = 0;
// Element type for the older write path, where the identity block goes out as 4-byte elements.
constexpr std::uint8_t kTypeUnsigned4 = 4;
// Loggers below this protocol version take the identity block only in 4-byte elements. They also
// cannot be written by variable index.
constexpr std::uint8_t kFirstIndexProtocolVersion = 4;

// WriteLabel refuses a device-map "Label" variable of any other size. ReadLabel reads exactly this
// many bytes.
constexpr std::size_t kLabelBytes = 20;
// The narrow name is compared with device-map variable names. The wide one goes to
// ReadVariableByName and into the texts.
const char* const kLabelVariable = "Label";
const wchar_t* const kLabelVariableWide = L"Label";

using IdentityBlock = std::array<std::uint8_t, kIdentityBlockSize>;

std::uint32_t IdentityBlockAddress(const CDetectedDevice& device)
{
    return device.IsKX5() ? kKX5IdentityBlockAddress : kIdentityBlockAddress;
}

// The CRC-16 of the serial-number bytes, as the block stores it: high byte, then low byte.
std::array<std::uint8_t, 2> IdentityChecksum(const IdentityBlock& block)
{
    // The CRC starts from 0xFFFF and covers only the 14 serial-number bytes, never the two
    // checksum bytes themselves, so writer and reader compute it over the same range.
    const std::uint16_t crc = CalcCRC16(0xFFFF, std::span<const std::uint8_t>(block.data(), kSerialNumberBytes));
    // For example, a CRC of 0x1234 gives {0x12, 0x34}, which lands in block[14] and block[15].
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

// The bytes before the first zero, at most `limit` of them.
std::string TextUpToZero(const std::uint8_t* bytes, std::size_t limit)
{
    // If no zero appears within `limit` bytes, all of them are taken. For example, 14 nonzero
    // serial bytes give a 14-character string.
    const std::uint8_t* end = std::find(bytes, bytes + limit, 0);
    return std::string(bytes, end);
}

}

std::uint8_t CDeviceExchangeTool::BusAddressOf(const CDetectedDevice& device)
{
    // An address that does not fit a byte is passed as 0, which the bus refuses as invalid.
    return device.m_busAddress >= 0 && device.m_busAddress <= 255 ? static_cast<std::uint8_t>(device.m_busAddress)
                                                                  : 0;
}

// There are three outcomes. A failed bus read reports and returns false. A checksum mismatch
// clears the serial number and still returns true. A valid block sets the device's serial number
// from its text.
bool CDeviceExchangeTool::CheckIdentity(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    // One byte more than the block, so the text always ends in a zero.
    std::array<std::uint8_t, kIdentityBlockSize + 1> buffer{};
    const std::uint8_t result =
        m_bus.ReadVarByAddress(BusAddressOf(device), kReadEeprom, IdentityBlockAddress(device),
                               std::span<std::uint8_t>(buffer.data(), kIdentityBlockSize), kIdentityBlockSize, kTypeByte);
    if (result != RES_OK) {
        Report(task, FormatResourceString(45212, CoProtocol::GetResultText(result)));
        return false;
    }

    IdentityBlock block{};
    // Only the 16 block bytes go to the checksum. The extra zero byte of the buffer stays behind.
    std::copy_n(buffer.begin(), kIdentityBlockSize, block.begin());
    const std::array<std::uint8_t, 2> checksum = IdentityChecksum(block);
    // Both stored bytes must match the freshly computed CRC.
    if (checksum[0] != block[14] || checksum[1] != block[15]) {
        // No valid block: the logger has no stored serial number. An old number must not survive, or the
        // identity check would pass on a number it never read.
        device.SetSerialNumber(std::wstring());
        return true;
    }

    std::wstring serialNumber;
    // The stored bytes go through the multibyte-to-Unicode conversion. A failed conversion is
    // reported and leaves the device's serial number as it was.
    if (!CharacterSetConvertTool().MultiByteToUnicode(TextUpToZero(block.data(), kSerialNumberBytes), serialNumber)) {
        Report(task, LoadResourceString(40006));
        return false;
    }
    device.SetSerialNumber(serialNumber);
    return true;
}

// Any bus failure is handled inside CheckIdentity. Here a missing number is only a warning, so the
// task still succeeds.
bool CDeviceExchangeTool::ReadSerialNumber(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo, FormatResourceString(45354, device.GetInternalName(), device.GetFirmwareVersion()), true);
    if (!CheckIdentity(task))
        return false;
    const std::wstring serialNumber = device.GetSerialNumber();
    // An empty number means there was no valid block, or a valid block whose first byte is zero.
    if (serialNumber.empty())
        LogWithPort(kWarning, LoadResourceString(45211), true);
    else
        LogWithPort(kInfo, FormatResourceString(45355, serialNumber), true);
    return true;
}

// The number to write comes from the device record, so the caller must set it there before the
// task runs.
bool CDeviceExchangeTool::WriteSerialNumber(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    const std::wstring serialNumber = device.GetSerialNumber();
    LogWithPort(kInfo,
                FormatResourceString(45349, device.GetInternalName(), device.GetFirmwareVersion(), serialNumber),
                true);
    // The check on wide characters runs before any conversion and rejects an over-long number
    // early. The byte check after conversion is the one that guards the block layout.
    if (serialNumber.size() > kSerialNumberBytes) {
        Report(task, FormatResourceString(45350, static_cast<int>(kSerialNumberBytes)));
        return false;
    }
    std::string text;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(serialNumber, text)) {
        Report(task, LoadResourceString(45220));
        return false;
    }
    // Code page 1251 has one byte a character; the check guards the block should that ever change.
    if (text.size() > kSerialNumberBytes) {
        Report(task, FormatResourceString(45350, static_cast<int>(kSerialNumberBytes)));
        return false;
    }

    // The block is zero-filled, so a short number is followed by zeros that TextUpToZero stops at.
    // For example, "AB123" fills bytes 0 to 4, and bytes 5 to 13 stay zero.
    IdentityBlock block{};
    std::copy(text.begin(), text.end(), block.begin());
    // The CRC covers the zero padding as well, exactly as CheckIdentity recomputes it.
    const std::array<std::uint8_t, 2> checksum = IdentityChecksum(block);
    block[14] = checksum[0];
    block[15] = checksum[1];

    const std::uint8_t busAddress = BusAddressOf(device);
    const std::uint32_t blockAddress = IdentityBlockAddress(device);
    std::uint8_t result = RES_OK;
    // In the older path the requests go to offsets 0, 4, 8 and 12. The loop stops at the first
    // failure, whose result then gets reported. Elements already written stay on the logger.
    if (device.m_protocolVersion < kFirstIndexProtocolVersion) {
        // Older loggers take the block as four 4-byte elements, one request each.
        for (std::uint32_t offset = 0; offset < kIdentityBlockSize && result == RES_OK; offset += 4)
            result = m_bus.WriteVarByAddress(busAddress, kWriteEeprom, blockAddress + offset,
                                             std::span<const std::uint8_t>(block.data() + offset, 4), 1,
                                             kTypeUnsigned4);
    } else {
        // Newer loggers take the whole 16-byte block in one request.
        result = m_bus.WriteVarByAddress(busAddress, kWriteEeprom, blockAddress, block, kIdentityBlockSize, kTypeByte);
    }

    if (result != RES_OK) {
        Report(task, FormatResourceString(45352, CoProtocol::GetResultText(result)));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(45351), true);
    return true;
}

// The buffer has one byte to spare beyond the 20 read. A failed read returns false with no further
// report here.
bool CDeviceExchangeTool::ReadLabel(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo,
                FormatResourceString(45370, device.GetSerialNumber(), device.GetInternalName(),
                                     device.GetFirmwareVersion()),
                true);
    CSmartTempBuffer buffer(static_cast<std::int32_t>(kLabelBytes + 1));
    if (!ReadVariableByName(task, kLabelVariableWide, kTypeByte, kLabelBytes, buffer))
        return false;

    std::wstring label;
    if (!CharacterSetConvertTool().MultiByteToUnicode(
            TextUpToZero(static_cast<const std::uint8_t*>(buffer.GetBuffer()), kLabelBytes), label)) {
        Report(task, LoadResourceString(40006));
        return false;
    }
    device.SetLabel(label);
    LogWithPort(kInfo, FormatResourceString(45371, label), true);
    return true;
}

// Every check runs before any bus traffic: length, memory card, conversion, device-map lookup,
// variable presence and variable size. A rejected label therefore leaves the logger untouched.
bool CDeviceExchangeTool::WriteLabel(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    const std::wstring label = device.GetLabel();
    const std::wstring name = device.GetInternalName();
    const std::wstring version = device.GetFirmwareVersion();
    LogWithPort(kInfo, FormatResourceString(45360, device.GetSerialNumber(), name, version, label), true);

    // The length is counted in wide characters. A longer multibyte form is cut to 20 bytes further
    // down.
    if (label.size() > kLabelBytes) {
        Report(task, FormatResourceString(45361, static_cast<int>(label.size()), static_cast<int>(kLabelBytes)));
        return false;
    }
    // A device whose m_hasMemoryCard is zero is refused before the device map is consulted.
    if (device.m_hasMemoryCard == 0) {
        Report(task, FormatResourceString(45293, name, version));
        return false;
    }
    const CharacterSetConvertTool convert;
    std::string multiByteName;
    std::string multiByteVersion;
    if (!convert.UnicodeToMultiByte(name, multiByteName) || !convert.UnicodeToMultiByte(version, multiByteVersion)) {
        Report(task, LoadResourceString(45220));
        return false;
    }

    CDevMap* map = nullptr;
    // A nonzero return from FindDevMap and a null map are reported with different texts.
    if (m_devMapper.FindDevMap(multiByteName, multiByteVersion, map) != 0) {
        Report(task, FormatResourceString(45292, name, version));
        return false;
    }
    if (map == nullptr) {
        Report(task, FormatResourceString(45289, name, version));
        return false;
    }
    const CDevVar* variable = nullptr;
    // A linear scan over the map's variables. The first variable named "Label" is used.
    for (CDevMap::Position position = map->GetFirstVarPosition(); position != CDevMap::kEndPosition;) {
        const CDevVar* candidate = map->GetNextVar(position);
        if (candidate->GetName() == kLabelVariable) {
            variable = candidate;
            break;
        }
    }
    if (variable == nullptr) {
        Report(task, FormatResourceString(45204, name, version, kLabelVariableWide));
        return false;
    }
    // The size must be exactly 20 bytes, because the data array below is sent whole.
    const std::uint32_t sizeBytes = variable->GetByteSize();
    if (sizeBytes != kLabelBytes) {
        Report(task, FormatResourceString(45363, kLabelVariableWide, static_cast<int>(sizeBytes), name, version,
                                          static_cast<int>(kLabelBytes)));
        return false;
    }
    std::string text;
    if (!convert.UnicodeToMultiByte(label, text)) {
        Report(task, LoadResourceString(45220));
        return false;
    }
    std::array<std::uint8_t, kLabelBytes> data{};
    // The bytes are zero-padded to 20, and any converted bytes beyond 20 are dropped.
    std::copy_n(text.begin(), std::min(text.size(), kLabelBytes), data.begin());

    // If the variable has neither an address nor an index, nothing is sent and RES_UNKNOWN is
    // reported through its result text.
    std::uint8_t result = RES_UNKNOWN;
    const std::uint8_t busAddress = BusAddressOf(device);
    // A memory address takes precedence over an index when the map gives both.
    if (variable->GetAddress() != CDevVar::kNoAddress) {
        result = m_bus.WriteVarByAddress(busAddress, kWriteMemoryByElement, variable->GetAddress(), data,
                                         variable->GetCount(), variable->GetType());
    } else if (variable->GetIndex() != CDevVar::kNoIndex) {
        // Only loggers that read by index can be written by index; for any other the variable is absent
        // from what the logger can reach, and nothing is sent.
        if (device.m_protocolVersion >= kFirstIndexProtocolVersion)
            result = m_bus.WriteVarByIndex(busAddress, variable->GetIndex(), 0, variable->GetCount(),
                                           variable->GetType(), data);
        else
            result = RES_BAD_VARIABLE;
    }

    if (result == RES_OK) {
        LogWithPort(kInfo, LoadResourceString(45364), true);
        return true;
    }
    // RES_BAD_VARIABLE gets its own text naming the variable. Every other failure is shown through
    // the protocol's result text.
    if (result == RES_BAD_VARIABLE)
        Report(task, FormatResourceString(45202, kLabelVariableWide));
    else
        Report(task, FormatResourceString(45365, CoProtocol::GetResultText(result)));
    return false;
}

// The logger is found by a broadcast identity request and then moved from the address it answered
// with to the device record's address.
bool CDeviceExchangeTool::ChangeAddress(CExchangeTask& task)
{
    CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo,
                FormatResourceString(45380, device.GetSerialNumber(), device.GetInternalName(),
                                     device.GetFirmwareVersion(), static_cast<int>(device.m_busAddress)),
                true);
    std::uint8_t result = m_bus.RequestIdentity(CoQBus::kBroadcastAddress);
    if (result != RES_OK) {
        Report(task, FormatResourceString(45381, CoProtocol::GetResultText(result)));
        return false;
    }
    // Whichever logger answered the broadcast is moved: the line must carry only this one.
    const std::uint8_t oldAddress = m_bus.GetQuery().m_reply.m_address;
    // The target comes from BusAddressOf, so an out-of-range record address becomes 0.
    result = m_bus.ChangeAddress(oldAddress, BusAddressOf(device));
    if (result != RES_OK) {
        Report(task, FormatResourceString(45383, CoProtocol::GetResultText(result)));
        return false;
    }
    LogWithPort(kInfo, LoadResourceString(45382), true);
    return true;
}
