// An emulated logger with a settings image: the marker, the image and the write, apply and restore commands.
#pragma once

#include "testing/emulator/CEmuLogger.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Keeps the marker (base address u32 and format byte) at address 48 of the 0x12 area and the settings image at
// the base address of the area the format byte selects (0x42 when its low nibble is 1, else 0x12). The image is
// as long as the bytes it was given; those bytes are also its defaults, which the restore command (0xFF000004)
// puts back. After the begin command (0xFF000008) every write into the image is held back until the apply
// command (0xFF00000C) stores them all; without a begun write, header bytes are stored at once and body bytes
// are dropped and noted as unexpected. Every memory write is recorded. A command can be made to answer late, by a
// delay (the only place where the emulator waits on the wall clock) or until a test lets it go; the emulator's
// lock is held meanwhile. Used under the lock of the CLoggerEmulator that owns it.
class CEmuSettingsLogger : public CEmuLogger
{
public:
    static constexpr std::uint32_t kMarkerAddress = 48;
    static constexpr std::uint32_t kRestoreCommand = 0xFF000004;
    static constexpr std::uint32_t kBeginWriteCommand = 0xFF000008;
    static constexpr std::uint32_t kApplyWriteCommand = 0xFF00000C;

    struct Write {
        std::uint8_t function;
        std::uint32_t address;
        std::vector<std::uint8_t> bytes;
    };

    // The image must fit the memory area above the base address (std::invalid_argument otherwise).
    CEmuSettingsLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                       std::uint32_t baseAddress, std::uint8_t formatByte, std::vector<std::uint8_t> image);

    // The image as the logger holds it now (applied writes only).
    std::vector<std::uint8_t> Image();
    // Rewrites only the marker's bytes, e.g. an unsupported format byte; the image stays where it is.
    void SetMarker(std::uint32_t baseAddress, std::uint8_t formatByte);
    // The reply to a write of this command address comes that much later.
    void SetCommandDelay(std::uint32_t address, std::chrono::milliseconds delay) { m_delays[address] = delay; }
    // The reply to a write of this command address waits until `hold` returns; it runs on the line's thread.
    void SetCommandHold(std::uint32_t address, std::function<void()> hold) { m_holds[address] = std::move(hold); }

    // Memory writes received, commands included, in order.
    const std::vector<Write>& Writes() const { return m_writes; }
    // Whether a begun write waits for its apply command.
    bool WriteBegun() const { return m_begun; }

protected:
    std::optional<CEmuFrame> Answer(const CEmuFrame& request) override;

private:
    CEmuMemory& ImageMemory();
    std::uint32_t HeaderLength() const;
    // Stores a write into the image or holds it back; false when it does not lie inside the image.
    bool WriteImage(const CEmuFrame& request);
    void OnCommand(std::uint32_t address);

    std::uint32_t m_baseAddress;
    std::uint8_t m_formatByte;
    std::vector<std::uint8_t> m_defaults;
    bool m_begun = false;
    std::vector<Write> m_pending;
    std::vector<Write> m_writes;
    std::map<std::uint32_t, std::chrono::milliseconds> m_delays;
    std::map<std::uint32_t, std::function<void()>> m_holds;
};
