// An emulated logger whose variables come from a device map.
#include "testing/emulator/CEmuVariableLogger.h"

#include "comm/CDevMap.h"

#include <algorithm>
#include <stdexcept>

// Each Variable's fields are copied from the map's variable, so the logger works from its own copy
// of the map's contents.
CEmuVariableLogger::CEmuVariableLogger(std::uint8_t address, const CEmuIdentity& identity,
                                       std::uint8_t checksumKind, const CDevMap& map)
    : CEmuLogger(address, identity, checksumKind)
{
    // Walks the map with its position cursor, which GetNextVar advances until it equals
    // kEndPosition; m_variables keeps map order, so a variable's index in requests 0x26 and 0x27
    // is its place in the map.
    CDevMap::Position position = map.GetFirstVarPosition();
    while (position != CDevMap::kEndPosition) {
        const CDevVar* var = map.GetNextVar(position);
        Variable variable;
        variable.name = var->GetName();
        variable.type = var->GetType();
        variable.count = var->GetCount();
        variable.attribute = static_cast<std::uint8_t>(var->GetAttribute());
        // An address of 0 counts like kNoAddress: such a variable lives in `store`, apart from
        // memory area 0x02.
        variable.inMemory = var->GetAddress() != CDevVar::kNoAddress && var->GetAddress() != 0;
        variable.address = var->GetAddress();
        // A variable kept apart starts as ByteSize zero bytes; ReadBytes and WriteBytes rely on
        // `store` having exactly that length.
        if (!variable.inMemory)
            variable.store.assign(variable.ByteSize(), 0);
        m_variables.push_back(std::move(variable));
    }
}

std::size_t CEmuVariableLogger::Variable::ByteSize() const
{
    // Widened to size_t before multiplying, so 255 elements of a large type cannot wrap: 3
    // elements of a 4-byte type give 12.
    return std::size_t{count} * CEmuFrameCodec::ElementSize(type);
}

CEmuVariableLogger::Variable& CEmuVariableLogger::Find(const std::string& name)
{
    // Linear search by exact name; with two equal names the first in map order is the one found.
    const auto found = std::find_if(m_variables.begin(), m_variables.end(),
                                    [&name](const Variable& variable) { return variable.name == name; });
    if (found == m_variables.end())
        throw std::invalid_argument("emulated device map has no variable '" + name + "'");
    return *found;
}

void CEmuVariableLogger::SetValue(const std::string& name, std::span<const std::uint8_t> bytes)
{
    Variable& variable = Find(name);
    // The length must equal ByteSize, so WriteBytes never writes past the store or past the
    // variable's span in memory.
    if (bytes.size() != variable.ByteSize())
        throw std::invalid_argument("variable '" + name + "' takes " + std::to_string(variable.ByteSize()) +
                                    " bytes, given " + std::to_string(bytes.size()));
    WriteBytes(variable, bytes);
}

std::vector<std::uint8_t> CEmuVariableLogger::GetValue(const std::string& name)
{
    const Variable& variable = Find(name);
    return ReadBytes(variable, variable.ByteSize());
}

void CEmuVariableLogger::SetVarListPacketEntries(std::size_t entries)
{
    // A zero is raised to 1, so the packet loop in AnswerVarList always moves forward.
    m_packetEntries = std::max<std::size_t>(entries, 1);
}

std::vector<std::uint8_t> CEmuVariableLogger::ReadBytes(const Variable& variable, std::size_t count)
{
    // `count` must not exceed the store's length; every caller here passes ByteSize.
    if (!variable.inMemory)
        return {variable.store.begin(), variable.store.begin() + static_cast<std::ptrdiff_t>(count)};
    std::vector<std::uint8_t> bytes;
    // A read that memory area 0x02 refuses turns into an exception naming the variable.
    if (!Memory(0x02).Read(variable.address, count, bytes))
        throw std::invalid_argument("variable '" + variable.name + "' lies outside the emulated memory");
    return bytes;
}

void CEmuVariableLogger::WriteBytes(Variable& variable, std::span<const std::uint8_t> bytes)
{
    // A variable without an address takes the bytes into its store from the first byte on.
    if (!variable.inMemory) {
        std::copy(bytes.begin(), bytes.end(), variable.store.begin());
        return;
    }
    if (!Memory(0x02).Write(variable.address, bytes))
        throw std::invalid_argument("variable '" + variable.name + "' lies outside the emulated memory");
}

CEmuFrame CEmuVariableLogger::Reply(const CEmuFrame& request, std::uint16_t word1, std::uint16_t word2) const
{
    CEmuFrame reply;
    // The reply carries this device's address and echoes the request's function; data, count and
    // type stay as a default frame has them.
    reply.address = Address();
    reply.function = request.function;
    reply.word1 = word1;
    reply.word2 = word2;
    return reply;
}

std::optional<CEmuFrame> CEmuVariableLogger::Answer(const CEmuFrame& request)
{
    // Only 0x26 and 0x27 are handled here; every other function goes on to the base class.
    switch (request.function) {
    case 0x26:
        return AnswerReadByIndex(request);
    case 0x27:
        return AnswerWriteByIndex(request);
    default:
        return CEmuLogger::Answer(request);
    }
}

std::vector<CEmuFrame> CEmuVariableLogger::AnswerPackets(const CEmuFrame& request)
{
    // The variable list can take several frames, so 0x25 goes through AnswerPackets rather than
    // Answer.
    if (request.function == 0x25)
        return AnswerVarList(request);
    return CEmuLogger::AnswerPackets(request);
}

std::vector<CEmuFrame> CEmuVariableLogger::AnswerVarList(const CEmuFrame& request)
{
    const std::size_t total = m_variables.size();
    if (request.word1 == kAbsent && request.word2 == kAbsent) {
        // The size question: the second word carries the number of variables.
        return {Reply(request, kAbsent, static_cast<std::uint16_t>(total))};
    }
    // The empty packets a test asked for come first, each echoing word1 with 0 entries.
    std::vector<CEmuFrame> packets(m_emptyPackets, Reply(request, request.word1, 0));
    // word1 is the first index and word2 the number asked, clamped to the list: with 10 variables,
    // word1 8 and word2 5 give end 10.
    const std::size_t end = std::min<std::size_t>(std::size_t{request.word1} + request.word2, total);
    // EndVarListAfter cuts at an absolute index, so the entries stop there even though the size
    // answer still counts every variable.
    const std::size_t last = std::min(end, m_listEnd);
    // With word1 0, word2 10, ten variables and 4 entries per packet, packets start at 0, 4 and 8
    // with 4, 4 and 2 entries.
    for (std::size_t first = request.word1; first < last; first += m_packetEntries) {
        const std::size_t entries = std::min(m_packetEntries, last - first);
        CEmuFrame packet = Reply(request, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(entries));
        for (std::size_t i = first; i < first + entries; ++i) {
            const Variable& variable = m_variables[i];
            // Each entry is count, type and attribute, then the name cut or zero-padded to
            // kNameSize bytes: 3 + 18 = kEntrySize.
            packet.data.push_back(variable.count);
            packet.data.push_back(variable.type);
            packet.data.push_back(variable.attribute);
            std::vector<std::uint8_t> name(kNameSize, 0);
            std::copy_n(variable.name.begin(), std::min(variable.name.size(), kNameSize), name.begin());
            packet.data.insert(packet.data.end(), name.begin(), name.end());
        }
        packets.push_back(std::move(packet));
    }
    // The absent-marker packet closes a list cut before the asked end, and is also the whole
    // answer when no packet would go out, e.g. word1 at or past the list's end with no empty
    // packets.
    if (last < end || packets.empty())
        packets.push_back(Reply(request, kAbsent, kAbsent));
    return packets;
}

CEmuFrame CEmuVariableLogger::AnswerReadByIndex(const CEmuFrame& request)
{
    // An index past the list gets both words 0xFFFF and no data.
    if (request.word1 >= m_variables.size())
        return Reply(request, kAbsent, kAbsent);
    const Variable& variable = m_variables[request.word1];
    CEmuFrame reply = Reply(request, request.word1, request.word2);
    reply.count = variable.count;
    reply.type = variable.type;
    reply.data = ReadBytes(variable, variable.ByteSize());
    return reply;
}

std::optional<CEmuFrame> CEmuVariableLogger::AnswerWriteByIndex(const CEmuFrame& request)
{
    // The reply echoes the request's words, count and type; a refused write only turns word1 into
    // kAbsent.
    CEmuFrame reply = Reply(request, request.word1, request.word2);
    reply.count = request.count;
    reply.type = request.type;
    if (request.word1 >= m_variables.size()) {
        reply.word1 = kAbsent;
        return reply;
    }
    Variable& variable = m_variables[request.word1];
    // The type must match exactly and the count lie in 1..the variable's count; a shorter write
    // covers the leading elements.
    if (request.type != variable.type || request.count == 0 || request.count > variable.count) {
        NoteUnexpected("address " + std::to_string(Address()) + ": write of " + std::to_string(request.count) +
                       " elements of type " + std::to_string(request.type) + " to index " +
                       std::to_string(request.word1) + " ('" + variable.name + "', " +
                       std::to_string(variable.count) + " of type " + std::to_string(variable.type) + ")");
        reply.word1 = kAbsent;
        return reply;
    }
    // Read, overlay, write back: the request's data replaces the value from its first byte, and
    // the bytes after it keep what they held.
    std::vector<std::uint8_t> bytes = ReadBytes(variable, variable.ByteSize());
    std::copy(request.data.begin(), request.data.end(), bytes.begin());
    WriteBytes(variable, bytes);
    return reply;
}
