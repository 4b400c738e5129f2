// Command registers of an emulated logger.
#include "testing/emulator/CEmuCommandRegisters.h"

#include "testing/emulator/CEmuFrameCodec.h"

#include <cstdio>

// Replaces any queue set before for that address.
void CEmuCommandRegisters::SetReadValues(std::uint32_t address, std::vector<std::vector<std::uint8_t>> values)
{
    m_readValues[address] = std::move(values);
}

void CEmuCommandRegisters::SetWriteHandler(std::uint32_t address,
                                           std::function<void(std::span<const std::uint8_t>)> handler)
{
    m_writeHandlers[address] = std::move(handler);
}

std::optional<CEmuFrame> CEmuCommandRegisters::Answer(const CEmuFrame& request, std::size_t elementSize,
                                                      std::string& why)
{
    char where[64];
    std::snprintf(where, sizeof where, "command address 0x%08X", static_cast<unsigned>(request.memAddress));
    // Silence is checked first, so a write to a silent address is neither recorded nor handed to
    // its handler.
    if (m_silent.count(request.memAddress) != 0) {
        why = std::string(where) + " is silent";
        return std::nullopt;
    }
    // The reply echoes the request's function, address and count; only its data changes.
    CEmuFrame reply = request;
    if (CEmuFrameCodec::IsMemoryWrite(request.function)) {
        m_writes.push_back({request.memAddress, request.data});
        const auto handler = m_writeHandlers.find(request.memAddress);
        if (handler != m_writeHandlers.end())
            handler->second(request.data);
        // A write is confirmed by an echo with no data.
        reply.data.clear();
        return reply;
    }
    const auto values = m_readValues.find(request.memAddress);
    if (values == m_readValues.end() || values->second.empty()) {
        why = std::string(where) + " has no value to read";
        return std::nullopt;
    }
    std::vector<std::uint8_t> value = values->second.front();
    // The last value is never removed, so every read after the queue runs down returns it again. A
    // value is taken from the queue even when the size check below then fails.
    if (values->second.size() > 1)
        values->second.erase(values->second.begin());
    // E.g. a count of 2 with 4-byte elements asks for 8 bytes; a 10-byte value is cut to its first
    // 8.
    const std::size_t count = request.count * elementSize;
    if (value.size() < count) {
        why = std::string(where) + " holds " + std::to_string(value.size()) + " bytes, " + std::to_string(count) +
              " asked";
        return std::nullopt;
    }
    value.resize(count);
    reply.data = std::move(value);
    return reply;
}
