// An emulated logger whose variables come from a device map.
#pragma once

#include "testing/emulator/CEmuLogger.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CDevMap;

// Its variable list is the map's variables in map order; a variable's index is its position there.
// A variable with a memory address keeps its bytes in memory area 0x02 at that address, so reads by
// address (0x02) and by index (0x26) see the same bytes; one without an address keeps them apart.
// Values are bytes in the device's own order. Answers 0x25 (the list, in packets of a few entries),
// 0x26 and 0x27 besides what the base answers; an index beyond the list gets the absent marker
// (0xFFFF words). Used under the lock of the CLoggerEmulator that owns it.
class CEmuVariableLogger : public CEmuLogger
{
public:
    static constexpr std::size_t kEntrySize = 21;
    static constexpr std::size_t kNameSize = 18;
    static constexpr std::uint16_t kAbsent = 0xFFFF;

    CEmuVariableLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                       const CDevMap& map);

    // The variable's bytes; throws std::invalid_argument for a name the map does not have or bytes
    // of another length than count x element size.
    void SetValue(const std::string& name, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> GetValue(const std::string& name);

    // Entries per packet of the variable list (at least 1).
    void SetVarListPacketEntries(std::size_t entries);
    // The list still announces every variable but ends after this many entries with a packet whose
    // two words are 0xFFFF.
    void EndVarListAfter(std::size_t entries) { m_listEnd = entries; }
    // The list's first packet is preceded by this many packets that carry no entry.
    void PrecedeVarListWithEmptyPackets(std::size_t packets) { m_emptyPackets = packets; }

protected:
    std::optional<CEmuFrame> Answer(const CEmuFrame& request) override;
    std::vector<CEmuFrame> AnswerPackets(const CEmuFrame& request) override;

private:
    struct Variable {
        std::string name;
        std::uint8_t type = 0;
        std::uint8_t count = 0;
        std::uint8_t attribute = 0;
        bool inMemory = false;
        std::uint32_t address = 0;
        std::vector<std::uint8_t> store;    // bytes of a variable without an address
        std::size_t ByteSize() const;
    };

    Variable& Find(const std::string& name);
    std::vector<std::uint8_t> ReadBytes(const Variable& variable, std::size_t count);
    void WriteBytes(Variable& variable, std::span<const std::uint8_t> bytes);
    std::vector<CEmuFrame> AnswerVarList(const CEmuFrame& request);
    CEmuFrame AnswerReadByIndex(const CEmuFrame& request);
    std::optional<CEmuFrame> AnswerWriteByIndex(const CEmuFrame& request);
    CEmuFrame Reply(const CEmuFrame& request, std::uint16_t word1, std::uint16_t word2) const;

    std::vector<Variable> m_variables;
    std::size_t m_packetEntries = 4;
    std::size_t m_listEnd = static_cast<std::size_t>(-1);
    std::size_t m_emptyPackets = 0;
};
