// The command addresses of an emulated logger (0xFF000000 and up): registers read and written by memory functions.
#pragma once

#include "testing/emulator/CEmuFrame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <span>
#include <vector>

// A register read gives the bytes set for its address (successive values in turn, the last one kept); a write is
// recorded and handed to the handler set for its address. A register can be made silent, as a logger that does not
// confirm the command. Owned by its CEmuLogger and used under the emulator's lock.
class CEmuCommandRegisters
{
public:
    static constexpr std::uint32_t kFirstAddress = 0xFF000000;

    struct Write {
        std::uint32_t address;
        std::vector<std::uint8_t> bytes;
    };

    static bool IsCommandAddress(std::uint32_t address) { return address >= kFirstAddress; }

    // Bytes a read of `address` returns; several values are returned one per read, the last one from then on.
    void SetReadValues(std::uint32_t address, std::vector<std::vector<std::uint8_t>> values);
    void SetReadValue(std::uint32_t address, std::vector<std::uint8_t> value) { SetReadValues(address, {value}); }
    // Called with the bytes of every write to `address`, after it is recorded.
    void SetWriteHandler(std::uint32_t address, std::function<void(std::span<const std::uint8_t>)> handler);
    // Requests to `address` get no reply.
    void SetSilent(std::uint32_t address) { m_silent.insert(address); }

    // Writes received, in order.
    const std::vector<Write>& Writes() const { return m_writes; }

    // The reply to a memory request at a command address; nullopt (with `why` set) keeps the logger silent.
    std::optional<CEmuFrame> Answer(const CEmuFrame& request, std::size_t elementSize, std::string& why);

private:
    std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> m_readValues;
    std::map<std::uint32_t, std::function<void(std::span<const std::uint8_t>)>> m_writeHandlers;
    std::set<std::uint32_t> m_silent;
    std::vector<Write> m_writes;
};
