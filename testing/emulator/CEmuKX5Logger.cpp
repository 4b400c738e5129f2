// An emulated KX5 logger.
#include "testing/emulator/CEmuKX5Logger.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/CEmuIdentity.h"

namespace {

// One row of the model's map: the name, the element type code, the element count and the address
// in area 0x02.
struct KX5Variable {
    const char* name;
    std::uint8_t type;
    std::uint8_t count;
    std::uint32_t address;
};

// Addresses in memory area 0x02, none shared, none at 0.
constexpr KX5Variable kVariables[] = {
    {"Battery", 6, 1, 0x0100},     {"arch_Period", 2, 1, 0x0110}, {"SensType", 0, 3, 0x0120},
    {"HalfSecPlus", 3, 1, 0x0130}, {"Channels", 0, 1, 0x0140},    {"ScaleUnits", 0, 3, 0x0150},
    {"kV", 6, 3, 0x0160},          {"dV", 6, 3, 0x0170},          {"Low", 6, 3, 0x0180},
    {"High", 6, 3, 0x0190},        {"MinScale", 6, 3, 0x01A0},    {"MaxScale", 6, 3, 0x01B0},
    {"arch_Starting", 8, 1, 0x01C0},
};

// Only the name, version and protocol version come from the arguments; the information byte is
// sent with its big-endian and virtual flags left false.
CEmuIdentity KX5Identity(std::uint8_t protocolVersion, const CDevMap& map)
{
    CEmuIdentity identity;
    identity.name = map.GetName();
    identity.version = map.GetVersion();
    identity.protocolVersion = protocolVersion;
    return identity;
}

}  // namespace

std::unique_ptr<CDevMap> CEmuKX5Logger::DevMap(const std::string& version)
{
    auto map = std::make_unique<CDevMap>(kModelName, version);
    // Indices count up from 0 in table order, so each variable's index equals its map position,
    // which the constructor's placements rely on.
    std::uint16_t index = 0;
    for (const KX5Variable& variable : kVariables) {
        auto var = std::make_unique<CDevVar>(variable.name, variable.type, variable.count, variable.address, 1);
        var->SetIndex(index++);
        map->AddVar(std::move(var));
    }
    return map;
}

CEmuKX5Logger::CEmuKX5Logger(std::uint8_t address, std::uint8_t protocolVersion, const CDevMap& map)
    : CEmuVariableLogger(address, KX5Identity(protocolVersion, map), 0, map)
{
    CDevMap::Position position = map.GetFirstVarPosition();
    while (position != CDevMap::kEndPosition) {
        const CDevVar* var = map.GetNextVar(position);
        // The size is count times element size; a type code with element size 0 gives size 0, so
        // FindByAddress never matches that variable.
        m_placements.push_back({var->GetName(), var->GetAddress(),
                                std::size_t{var->GetCount()} * CEmuFrameCodec::ElementSize(var->GetType())});
    }
}

std::vector<std::uint8_t> CEmuKX5Logger::BytesWritten(const std::string& variable) const
{
    std::vector<std::uint8_t> bytes;
    // Bytes of every write to the variable are joined in arrival order, whatever their offsets, so
    // two 2-byte writes give 4 bytes.
    for (const Write& write : m_writes) {
        if (write.variable == variable)
            bytes.insert(bytes.end(), write.bytes.begin(), write.bytes.end());
    }
    return bytes;
}

std::vector<std::string> CEmuKX5Logger::VariablesWritten() const
{
    std::vector<std::string> names;
    for (const Write& write : m_writes) {
        // Only the last name added is compared, so writes to A, A, B, A yield A, B, A.
        if (names.empty() || names.back() != write.variable)
            names.push_back(write.variable);
    }
    return names;
}

const CEmuKX5Logger::Placement* CEmuKX5Logger::FindByAddress(std::uint32_t address) const
{
    for (const Placement& placement : m_placements) {
        // Returns the first placement whose [address, address + size) holds the address; variables
        // without an address are skipped.
        if (placement.address != CDevVar::kNoAddress && address >= placement.address &&
            address < placement.address + placement.size)
            return &placement;
    }
    return nullptr;
}

std::optional<CEmuFrame> CEmuKX5Logger::Answer(const CEmuFrame& request)
{
    // The base answers first, so only requests it accepted with a reply are recorded as writes.
    std::optional<CEmuFrame> reply = CEmuVariableLogger::Answer(request);
    if (!reply)
        return reply;
    if (request.function == 0x27) {
        // For 0x27 the request's word1 is the variable index; the write is recorded at offset 0
        // only when the reply's word1 is not kAbsent and the index is within the placements.
        if (reply->word1 != kAbsent && request.word1 < m_placements.size())
            m_writes.push_back({m_placements[request.word1].name, 0, request.data});
    } else if (CEmuFrameCodec::IsMemoryWrite(request.function) && (request.function & 0xF0) == 0x00) {
        if (const Placement* placement = FindByAddress(request.memAddress))
            m_writes.push_back({placement->name, request.memAddress - placement->address, request.data});
    }
    return reply;
}
