// The QBus master's variable access by address, index, name and parameter map, and the variable list.
#include "comm/CoQBus.h"

#include "comm/CDevMap.h"
#include "comm/CParameterMap.h"
#include "comm/CoQBus_p.h"
#include "comm/ProtocolResult.h"
#include "comm/VariableTypeSize.h"
#include "foundation/StringTools.h"

#include <algorithm>

using namespace ProtocolResult;
using namespace qbus_internal;

namespace {

// ReadVarByAddress and WriteVarByAddress refuse this memory address with RES_BAD_VARIABLE before
// any other check or any connection, and a negative VARADDR cast to unsigned, such as -1, lands on
// it.
constexpr std::uint32_t kNoMemAddress = 0xFFFFFFFF;
// Marker word. In a reply, a first word holding it means not supported or a count reply, and both
// words holding it end the variable list. A list request with both words holding it asks for the
// total. WriteVarByIndex refuses it as a second word.
constexpr std::uint16_t kAbsent = 0xFFFF;
// Devices below this protocolVersion lack the index functions: ReadVarByIndex and WriteByIndex
// return RES_ERROR, FindVariable skips the index lookup and ReadVarList returns null.
constexpr std::uint8_t kFirstIndexVersion = 4;
constexpr std::uint8_t kFunctionReadVarList = 0x25;
constexpr std::uint8_t kFunctionReadByIndex = 0x26;
constexpr std::uint8_t kFunctionWriteByIndex = 0x27;
constexpr std::uint8_t kFunctionRead = 0x02;
constexpr std::uint8_t kFunctionWrite = 0x03;
// The reply data length is divided by this to count entries, and leftover bytes are dropped. With
// the three leading bytes, 18 remain for the name.
constexpr std::size_t kVarListEntrySize = 21;
constexpr std::size_t kVarListNameOffset = 3;
// The PROTOCOL entry of a parameter map must equal this exactly, or Read and Write return
// RES_BAD_PARAMS.
constexpr char kProtocolId[] = "QBUS_CLEAN";

// Results of ConnectDevice after which an access by address or index may go on.
bool AllowsAccess(std::uint8_t result)
{
    // These are RES_OK plus the results that only report a missing or faulty device map. Access by
    // address or index needs no map, so it goes on after them.
    return result == RES_OK || result == RES_NO_DEVMAP || result == RES_DEVMAP_ERROR || result == RES_NO_DEVMAPPER;
}

bool IsReadFunction(std::uint8_t function)
{
    // Only these functions pass ReadVarByAddress; any other gives RES_BAD_PARAMS before the device
    // is connected.
    return function == 0x02 || function == 0x12 || function == 0x42;
}

bool IsWriteFunction(std::uint8_t function)
{
    // Of these, 0x13 and 0x43 send all elements in one request, while 0x03 makes WriteVarByAddress
    // write one element per request.
    return function == 0x03 || function == 0x13 || function == 0x43;
}

// count x element size, or 0 for a type without size.
std::size_t DataSize(std::uint8_t count, std::uint8_t type)
{
    // The count is widened before multiplying, so 255 elements of an 8-byte type give 2040 rather
    // than wrapping. For example, 4 elements of a 2-byte type give 8. A sizeless type gives 0.
    return std::size_t{count} * GetVariableTypeSize(type);
}

// A request or reply of more elements than the data area holds is the caller's mistake, refused before
// the device is connected or counted.
bool FitsDataArea(std::uint8_t count, std::uint8_t type)
{
    // A size of 0, from count 0 or a sizeless type, passes here; write paths refuse it separately
    // in FitsWriteData.
    return DataSize(count, type) <= CQBusPacket::kMaxData;
}

// One variable-list entry: count, type, attribute byte, name of up to 18 characters ended by 0x00.
std::unique_ptr<CDevVar> MakeVariable(std::span<const std::uint8_t> entry, std::uint16_t index)
{
    std::string name;
    // Copying stops at the first zero byte or at the end of the entry, whichever comes first.
    for (std::size_t i = kVarListNameOffset; i < entry.size() && entry[i] != 0; ++i)
        name += static_cast<char>(entry[i]);
    StringTools::TrimSpaces(name);
    // Entry byte 1 is the second argument and byte 0 the third. Variables from the list get no
    // memory address, only the index set next.
    auto variable = std::make_unique<CDevVar>(name, entry[1], entry[0], CDevVar::kNoAddress, entry[2]);
    variable->SetIndex(index);
    return variable;
}

// A request of `count` elements of `type` at `memAddress` (functions 0x02, 0x03 and their relatives).
void SetMemoryRequest(CQBusPacket& request, std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                      std::uint8_t count, std::uint8_t type)
{
    // Only addressing fields are set here. Write paths add the payload afterwards with
    // SetRequestData.
    request.m_address = address;
    request.m_function = function;
    request.m_memAddress = memAddress;
    request.m_count = count;
    request.m_type = type;
}

// A request of functions 0x25 to 0x27, which carry two words in place of a memory address.
void SetWordsRequest(CQBusPacket& request, std::uint8_t address, std::uint8_t function, std::uint16_t word1,
                     std::uint16_t word2)
{
    // The two words take the place of a memory address. WriteByIndex adds count and type itself.
    request.m_address = address;
    request.m_function = function;
    request.m_word1 = word1;
    request.m_word2 = word2;
}

// Data of `size` bytes that a write request can carry and `data` holds.
bool FitsWriteData(std::size_t size, std::span<const std::uint8_t> data)
{
    // A size of zero is refused, so a write always carries data. For example, 4 elements of 2
    // bytes need size 8, at most kMaxData, and at least 8 bytes in data.
    return size != 0 && size <= CQBusPacket::kMaxData && data.size() >= size;
}

// The request carries the first `size` bytes of `data`, which holds at least that many.
void SetRequestData(CQBusPacket& request, std::span<const std::uint8_t> data, std::size_t size)
{
    // Every caller checks size against data and kMaxData first, so the copy stays inside both
    // buffers.
    request.m_dataLength = static_cast<std::uint32_t>(size);
    std::copy_n(data.begin(), size, request.m_data.begin());
}

// An integer of a parameter map that must fit one byte.
bool ByteParameter(const CParameterMap& parameters, const char* key, std::uint8_t& value)
{
    const int number = parameters.GetInt(key);
    // Out-of-range values are refused instead of truncated; 256 would otherwise become 0.
    if (number < 0 || number > 0xFF)
        return false;
    value = static_cast<std::uint8_t>(number);
    return true;
}

// The variable a parameter map describes for this protocol.
struct VariableParameters {
    std::uint8_t address = 0;
    std::uint8_t count = 0;
    std::uint8_t type = 0;
    std::uint8_t function = 0;
    std::uint32_t memAddress = 0;    // 0: by name
    std::string name;
};

// 1 when the map names this protocol, a valid device and either a memory address or a name; else the
// result to return.
std::uint8_t ParseVariableParameters(const CParameterMap& parameters, VariableParameters& variable)
{
    if (parameters.GetString("PROTOCOL") != kProtocolId)
        return RES_BAD_PARAMS;
    const int deviceAddress = parameters.GetInt("DEVADDR");
    // Device addresses run from 1 to kMaxAddress. Anything else returns RES_BAD_ADDRESS before the
    // byte parameters are read.
    if (deviceAddress < 1 || deviceAddress > CoQBus::kMaxAddress)
        return RES_BAD_ADDRESS;
    variable.address = static_cast<std::uint8_t>(deviceAddress);
    if (!ByteParameter(parameters, "VARSIZE", variable.count) || !ByteParameter(parameters, "VARTYPE", variable.type)
        || !ByteParameter(parameters, "MEMTYPE", variable.function))
        return RES_BAD_PARAMS;
    variable.memAddress = static_cast<std::uint32_t>(parameters.GetInt("VARADDR"));
    variable.name = parameters.GetString("VARNAME");
    // Only a map with neither an address nor a name is refused. When both are given, Read and
    // Write use the address.
    return variable.memAddress != 0 || !variable.name.empty() ? RES_OK : RES_BAD_PARAMS;
}

}

// Checks run cheapest first: the marker address, then function and size, then the connection. Any
// ConnectDevice result that does not allow access goes back to the caller unchanged.
std::uint8_t CoQBus::ReadVarByAddress(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                      std::span<std::uint8_t> buffer, std::uint8_t count, std::uint8_t type)
{
    if (memAddress == kNoMemAddress)
        return RES_BAD_VARIABLE;
    if (!IsReadFunction(function) || !FitsDataArea(count, type))
        return RES_BAD_PARAMS;
    const std::uint8_t connected = ConnectDevice(address);
    if (!AllowsAccess(connected))
        return connected;
    // ReadMemory repeats the address and size checks because ReadVarByName reaches it without
    // going through this method.
    return ReadMemory(address, function, memAddress, buffer, count, type);
}

std::uint8_t CoQBus::WriteVarByAddress(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                       std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type)
{
    if (memAddress == kNoMemAddress)
        return RES_BAD_VARIABLE;
    // Only these two functions send everything in one request, so only they need the whole data to
    // fit the data area.
    const bool oneRequest = function == 0x13 || function == 0x43;
    if (!IsWriteFunction(function) || (oneRequest && !FitsDataArea(count, type)))
        return RES_BAD_PARAMS;
    const std::uint8_t connected = ConnectDevice(address);
    if (!AllowsAccess(connected))
        return connected;
    if (oneRequest)
        return WriteMemory(address, function, memAddress, data, count, type);
    // The remaining function writes element by element, each request carrying one element, so the
    // total size is not limited by kMaxData.
    return WriteMemoryByElement(address, function, memAddress, data, count, type);
}

std::uint8_t CoQBus::ReadMemory(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                std::span<std::uint8_t> buffer, std::uint8_t count, std::uint8_t type)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    if (!FitsDataArea(count, type))
        return RES_BAD_PARAMS;
    // PrepareQuery comes first in every request path, and the request fields are written only
    // after it.
    PrepareQuery(GetDevice(address));
    SetMemoryRequest(m_query.m_request, address, function, memAddress, count, type);
    // RecordResult gets every outcome for the device, failures included.
    return RecordResult(address, SendAndReceive(buffer));
}

std::uint8_t CoQBus::WriteMemory(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                 std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    const std::size_t size = DataSize(count, type);
    if (!FitsWriteData(size, data))
        return RES_BAD_PARAMS;
    PrepareQuery(GetDevice(address));
    SetMemoryRequest(m_query.m_request, address, function, memAddress, count, type);
    SetRequestData(m_query.m_request, data, size);
    return RecordResult(address, SendAndReceive());
}

// Sends count requests of one element each at consecutive addresses and stops at the first
// failure; elements already sent stay written. For example, 3 elements of 4 bytes at 0x100 write
// 0x100, 0x104 and 0x108 from data bytes 0–3, 4–7 and 8–11.
std::uint8_t CoQBus::WriteMemoryByElement(std::uint8_t address, std::uint8_t function, std::uint32_t memAddress,
                                          std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    // A count of zero returns RES_UNKNOWN without sending anything.
    if (count == 0)
        return RES_UNKNOWN;
    const std::uint32_t size = GetVariableTypeSize(type);
    // Data length is checked once for all elements, so each per-element subspan holds size bytes.
    if (size == 0 || data.size() < DataSize(count, type))
        return RES_BAD_PARAMS;
    std::uint8_t result = RES_UNKNOWN;
    for (std::uint32_t i = 0; i < count; ++i) {
        PrepareQuery(GetDevice(address));
        SetMemoryRequest(m_query.m_request, address, function, memAddress + i * size, 1, type);
        SetRequestData(m_query.m_request, data.subspan(i * size), size);
        result = SendAndReceive();
        if (result != RES_OK)
            break;
    }
    // Only one result is recorded: the first failure, or the last element's RES_OK.
    return RecordResult(address, result);
}

// Does not call ConnectDevice. ReadVarByName reaches it only after FindVariable has connected the
// device.
std::uint8_t CoQBus::ReadVarByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                                    std::span<std::uint8_t> buffer)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    const CQBusDeviceEntry& device = GetDevice(address);
    if (device.protocolVersion < kFirstIndexVersion)
        return RES_ERROR;
    PrepareQuery(device);
    SetWordsRequest(m_query.m_request, address, kFunctionReadByIndex, index, secondWord);
    std::uint8_t result = SendAndReceive(buffer);
    // The absent marker carries no data, so nothing was copied.
    if (result == RES_OK && m_query.m_reply.m_word1 == kAbsent && m_query.m_reply.m_word2 == kAbsent)
        result = RES_NOT_SUPPORTED;
    // The RES_NOT_SUPPORTED that replaces an OK absent reply is recorded like any other result.
    return RecordResult(address, result);
}

std::uint8_t CoQBus::WriteVarByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                                     std::uint8_t count, std::uint8_t type, std::span<const std::uint8_t> data)
{
    // A second word equal to the absent marker is refused before size checks or connection.
    if (secondWord == kAbsent)
        return RES_BAD_VARIABLE;
    if (!FitsDataArea(count, type))
        return RES_BAD_PARAMS;
    const std::uint8_t connected = ConnectDevice(address);
    if (!AllowsAccess(connected))
        return connected;
    return WriteByIndex(address, index, secondWord, count, type, data);
}

// Unlike ReadVarByIndex, only the reply's first word is checked for the absent marker here.
std::uint8_t CoQBus::WriteByIndex(std::uint8_t address, std::uint16_t index, std::uint16_t secondWord,
                                  std::uint8_t count, std::uint8_t type, std::span<const std::uint8_t> data)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    const std::size_t size = DataSize(count, type);
    if (!FitsWriteData(size, data))
        return RES_BAD_PARAMS;
    const CQBusDeviceEntry& device = GetDevice(address);
    if (device.protocolVersion < kFirstIndexVersion)
        return RES_ERROR;
    PrepareQuery(device);
    CQBusPacket& request = m_query.m_request;
    SetWordsRequest(request, address, kFunctionWriteByIndex, index, secondWord);
    request.m_count = count;
    request.m_type = type;
    SetRequestData(request, data, size);
    std::uint8_t result = SendAndReceive();
    if (result == RES_OK && m_query.m_reply.m_word1 == kAbsent)
        result = RES_NOT_SUPPORTED;
    return RecordResult(address, result);
}

// Both outputs are reset first, so a failure leaves them at their no-value markers. Only RES_OK
// from ConnectDevice goes on, because a lookup by name needs the device map. The index is
// preferred on devices of version 4 or above, and the memory address is used when the name has no
// index.
std::uint8_t CoQBus::FindVariable(std::uint8_t address, const std::string& name, std::uint16_t& index,
                                  std::uint32_t& memAddress)
{
    index = CDevVar::kNoIndex;
    memAddress = CDevVar::kNoAddress;
    const std::uint8_t connected = ConnectDevice(address);
    if (connected != RES_OK)
        return connected;
    if (m_currentDevMap == nullptr)
        return RES_NO_DEVMAP;
    const CDevMap& map = *m_currentDevMap;
    if (GetDevice(address).protocolVersion >= kFirstIndexVersion) {
        index = map.GetIndexByName(name);
        if (index != CDevVar::kNoIndex)
            return RES_OK;
    }
    memAddress = map.GetAddressByName(name);
    return memAddress == CDevVar::kNoAddress ? RES_BAD_VARIABLE : RES_OK;
}

std::uint8_t CoQBus::ReadVarByName(std::uint8_t address, const std::string& name, std::span<std::uint8_t> buffer,
                                   std::uint8_t count, std::uint8_t type)
{
    std::uint16_t index = 0;
    std::uint32_t memAddress = 0;
    if (const std::uint8_t found = FindVariable(address, name, index, memAddress); found != RES_OK)
        return found;
    // A reply larger than the variable the caller reads is refused like one larger than the buffer.
    if (index != CDevVar::kNoIndex)
        return ReadVarByIndex(address, index, 1, buffer.first(std::min(buffer.size(), DataSize(count, type))));
    // Reads by name always use kFunctionRead, whatever MEMTYPE a parameter map gave.
    return ReadMemory(address, kFunctionRead, memAddress, buffer, count, type);
}

std::uint8_t CoQBus::WriteVarByName(std::uint8_t address, const std::string& name,
                                    std::span<const std::uint8_t> data, std::uint8_t count, std::uint8_t type)
{
    std::uint16_t index = 0;
    std::uint32_t memAddress = 0;
    if (const std::uint8_t found = FindVariable(address, name, index, memAddress); found != RES_OK)
        return found;
    if (index != CDevVar::kNoIndex)
        return WriteByIndex(address, index, 0, count, type, data);
    // Writes by name always go element by element with kFunctionWrite, whatever MEMTYPE a
    // parameter map gave.
    return WriteMemoryByElement(address, kFunctionWrite, memAddress, data, count, type);
}

std::uint8_t CoQBus::Read(const CParameterMap& parameters, std::span<std::uint8_t> buffer)
{
    VariableParameters variable;
    if (const std::uint8_t parsed = ParseVariableParameters(parameters, variable); parsed != RES_OK)
        return parsed;
    // A nonzero memory address selects access by address; zero means the name is used.
    if (variable.memAddress != 0) {
        return ReadVarByAddress(variable.address, variable.function, variable.memAddress, buffer, variable.count,
                                variable.type);
    }
    return ReadVarByName(variable.address, variable.name, buffer, variable.count, variable.type);
}

std::uint8_t CoQBus::Write(const CParameterMap& parameters, std::span<const std::uint8_t> data)
{
    VariableParameters variable;
    if (const std::uint8_t parsed = ParseVariableParameters(parameters, variable); parsed != RES_OK)
        return parsed;
    if (variable.memAddress != 0) {
        return WriteVarByAddress(variable.address, variable.function, variable.memAddress, data, variable.count,
                                 variable.type);
    }
    return WriteVarByName(variable.address, variable.name, data, variable.count, variable.type);
}

std::uint8_t CoQBus::ReadVarListPart(std::uint8_t address, std::uint16_t firstIndex, std::uint16_t count,
                                     std::span<std::uint8_t> buffer)
{
    if (!IsValidAddress(address))
        return RES_BAD_ADDRESS;
    PrepareQuery(GetDevice(address));
    SetWordsRequest(m_query.m_request, address, kFunctionReadVarList, firstIndex, count);
    // An empty buffer sends without one; ReadVarList then reads the entries straight from
    // m_query.m_reply.
    return RecordResult(address, buffer.empty() ? SendAndReceive() : SendAndReceive(buffer));
}

// First asks for the count with both words absent; a reply whose first word is absent carries the
// total in its second word. It then requests all entries from index 0. They arrive in several
// packets, fetched with ReceiveMoreVarList from the next index, and each entry's index is its
// position in the list. Any failure logs an error and returns null; on success the caller owns the
// map.
std::unique_ptr<CDevMap> CoQBus::ReadVarList(std::uint8_t address)
{
    if (!IsValidAddress(address) || GetDevice(address).protocolVersion < kFirstIndexVersion)
        return nullptr;
    const CQBusDeviceEntry& device = GetDevice(address);
    Log(kInfo, Format(L"Reading the list of variables from the device [%ls/%ls]...", Wide(device.name).c_str(),
                      Wide(device.version).c_str()));
    auto map = std::make_unique<CDevMap>(device.name, device.version);

    std::uint32_t total = 0;
    std::uint8_t result = ReadVarListPart(address, kAbsent, kAbsent, {});
    // If the first reply word is not the marker, total stays 0.
    if (result == RES_OK && m_query.m_reply.m_word1 == kAbsent)
        total = m_query.m_reply.m_word2;

    // The list comes in several packets of one reply.
    std::uint32_t next = 0;
    {
        // The scope covers the list request and every ReceiveMoreVarList call, and ends before the
        // final result is checked and logged.
        DiscardOffScope discardOff(*this);
        if (result == RES_OK)
            result = ReadVarListPart(address, 0, static_cast<std::uint16_t>(total), {});
        while (result == RES_OK) {
            const CQBusPacket& reply = m_query.m_reply;
            if (reply.m_word1 == kAbsent && reply.m_word2 == kAbsent)
                break;
            const std::span<const std::uint8_t> data(reply.m_data.data(), reply.m_dataLength);
            // For example, 105 data bytes give 5 entries, and 110 also give 5, with the extra 5
            // bytes dropped.
            const std::size_t entries = data.size() / kVarListEntrySize;
            for (std::size_t i = 0; i < entries; ++i)
                map->AddVar(MakeVariable(data.subspan(i * kVarListEntrySize, kVarListEntrySize),
                                         static_cast<std::uint16_t>(next + i)));
            next += static_cast<std::uint32_t>(entries);
            // Stops as soon as the entries reach the announced total, without asking for another
            // packet.
            if (next >= total)
                break;
            // A packet without entries does not advance; waiting on would never end with such a device.
            if (entries == 0) {
                result = RES_BAD_FORMAT;
                break;
            }
            result = ReceiveMoreVarList(address, static_cast<std::uint16_t>(next), {});
        }
    }

    // For example, a total of 10 with an end marker after 8 entries, or a last packet that
    // overshoots to 12, gives RES_BAD_FORMAT.
    if (result == RES_OK && next != total)
        result = RES_BAD_FORMAT;
    if (result != RES_OK) {
        Log(kError, L"Error. Failed to read the list of variables");
        return nullptr;
    }
    Log(kInfo, L"The list of variables has been successfully read. Device map has been created");
    return map;
}
