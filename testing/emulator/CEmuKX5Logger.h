// An emulated KX5 logger: its parameters as device-map variables, with a record of what was written.
#pragma once

#include "testing/emulator/CEmuVariableLogger.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CDevMap;

// The KX5 parameters live in memory area 0x02, each at its own address and with its map position as
// index, so the same map serves a master that reads by address (protocol version 0, the real logger)
// and one that reads by index (protocol version 4 and later). Every accepted write, by address (0x03)
// or by index (0x27), is recorded against the variable it hit. Used under
// the lock of the CLoggerEmulator that owns it.
class CEmuKX5Logger : public CEmuVariableLogger
{
public:
    static constexpr char kModelName[] = "KX5-03";
    static constexpr char kVersion[] = "1.00";

    // One accepted write: the variable, the byte offset into it, the bytes.
    struct Write {
        std::string variable;
        std::size_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };

    // The model's map: "Battery", "arch_Period", "SensType", "HalfSecPlus", "Channels", "ScaleUnits",
    // "kV", "dV", "Low", "High", "MinScale", "MaxScale", "arch_Starting", each with an address and an index.
    static std::unique_ptr<CDevMap> DevMap(const std::string& version = kVersion);

    // The identity's protocol version picks the master's access: 0 by address, 4 by index.
    CEmuKX5Logger(std::uint8_t address, std::uint8_t protocolVersion, const CDevMap& map);

    const std::vector<Write>& Writes() const { return m_writes; }
    // The bytes written to one variable, in the order they came.
    std::vector<std::uint8_t> BytesWritten(const std::string& variable) const;
    // The variables written, in order, a variable written in several requests in a row named once.
    std::vector<std::string> VariablesWritten() const;

protected:
    std::optional<CEmuFrame> Answer(const CEmuFrame& request) override;

private:
    struct Placement {
        std::string name;
        std::uint32_t address = 0;
        std::size_t size = 0;
    };

    const Placement* FindByAddress(std::uint32_t address) const;

    std::vector<Placement> m_placements;    // in map order: the position is the index
    std::vector<Write> m_writes;
};
