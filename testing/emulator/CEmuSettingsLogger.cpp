// An emulated logger with a settings image.
#include "testing/emulator/CEmuSettingsLogger.h"

#include "testing/emulator/CEmuFrameCodec.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The marker sits in area 0x12 whichever area holds the image.
constexpr std::uint8_t kMarkerArea = 0x12;

// Five bytes: the base address low byte first, whatever the device's byte order, then the format
// byte, so 0x00012340 gives 40 23 01 00.
std::vector<std::uint8_t> MarkerBytes(std::uint32_t baseAddress, std::uint8_t formatByte)
{
    return {static_cast<std::uint8_t>(baseAddress), static_cast<std::uint8_t>(baseAddress >> 8),
            static_cast<std::uint8_t>(baseAddress >> 16), static_cast<std::uint8_t>(baseAddress >> 24), formatByte};
}

}  // namespace

CEmuSettingsLogger::CEmuSettingsLogger(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind,
                                       std::uint32_t baseAddress, std::uint8_t formatByte,
                                       std::vector<std::uint8_t> image)
    : CEmuLogger(address, identity, checksumKind)
    , m_baseAddress(baseAddress)
    , m_formatByte(formatByte)
    , m_defaults(std::move(image))
{
    // The defaults are written straight to memory, bypassing WriteImage, and kept for the restore
    // command; an image that does not fit throws.
    if (!ImageMemory().Write(m_baseAddress, m_defaults))
        throw std::invalid_argument("a settings image of " + std::to_string(m_defaults.size()) + " bytes at "
                                    + std::to_string(m_baseAddress) + " does not fit the emulated memory");
    SetMarker(baseAddress, formatByte);
}

CEmuMemory& CEmuSettingsLogger::ImageMemory()
{
    // A format byte with low nibble 1 puts the image in area 0x42; any other value puts it in area
    // 0x12.
    return Memory((m_formatByte & 0x0F) == 1 ? 0x42 : 0x12);
}

std::uint32_t CEmuSettingsLogger::HeaderLength() const
{
    // A high nibble of 0 means a 76-byte header; any other value means 80 bytes.
    return (m_formatByte >> 4) == 0 ? 76 : 80;
}

std::vector<std::uint8_t> CEmuSettingsLogger::Image()
{
    std::vector<std::uint8_t> bytes;
    // Reads as many bytes as the defaults hold, which the constructor has already checked fit.
    ImageMemory().Read(m_baseAddress, m_defaults.size(), bytes);
    return bytes;
}

void CEmuSettingsLogger::SetMarker(std::uint32_t baseAddress, std::uint8_t formatByte)
{
    Memory(kMarkerArea).Write(kMarkerAddress, MarkerBytes(baseAddress, formatByte));
}

std::optional<CEmuFrame> CEmuSettingsLogger::Answer(const CEmuFrame& request)
{
    if (!CEmuFrameCodec::IsMemoryWrite(request.function))
        return CEmuLogger::Answer(request);
    // Every write is recorded before any check, including ones later refused or dropped.
    m_writes.push_back({request.function, request.memAddress, request.data});

    if (CEmuCommandRegisters::IsCommandAddress(request.memAddress)) {
        // The base carries out the command first. Only if it replies does the image react, then
        // the set delay and hold callback run before the reply is returned.
        std::optional<CEmuFrame> reply = CEmuLogger::Answer(request);
        if (reply) {
            OnCommand(request.memAddress);
            const auto delay = m_delays.find(request.memAddress);
            if (delay != m_delays.end())
                std::this_thread::sleep_for(delay->second);
            if (const auto hold = m_holds.find(request.memAddress); hold != m_holds.end() && hold->second)
                hold->second();
        }
        return reply;
    }
    // Writes to another area or outside the image's range are handled by the base as plain memory
    // writes.
    if (&Memory(request.function) != &ImageMemory() || !WriteImage(request))
        return CEmuLogger::Answer(request);
    CEmuFrame reply = request;
    reply.data.clear();
    return reply;
}

bool CEmuSettingsLogger::WriteImage(const CEmuFrame& request)
{
    // The end is computed in 64 bits so that address plus length cannot wrap.
    const std::uint64_t from = request.memAddress;
    const std::uint64_t to = from + request.data.size();
    if (from < m_baseAddress || to > std::uint64_t{m_baseAddress} + m_defaults.size())
        return false;
    // Between begin and apply, writes are held back and the image stays unchanged until apply.
    if (m_begun) {
        m_pending.push_back({request.function, request.memAddress, request.data});
        return true;
    }
    // Without begin, only writes ending within the header are applied. With a 76-byte header at
    // base 0x1000, 4 bytes at 0x1048 end at 0x104C and apply; at 0x1049 they are dropped, but
    // still acknowledged.
    if (to > std::uint64_t{m_baseAddress} + HeaderLength()) {
        NoteUnexpected("address " + std::to_string(Address()) + ": " + std::to_string(request.data.size())
                       + " bytes written into the settings body at " + std::to_string(request.memAddress)
                       + " without the begin command; dropped");
        return true;
    }
    ImageMemory().Write(request.memAddress, request.data);
    return true;
}

void CEmuSettingsLogger::OnCommand(std::uint32_t address)
{
    const std::string where = "address " + std::to_string(Address()) + ": ";
    switch (address) {
    case kBeginWriteCommand:
        // A new begin discards writes held from an earlier begin.
        m_pending.clear();
        m_begun = true;
        break;
    case kApplyWriteCommand:
        if (!m_begun)
            NoteUnexpected(where + "apply command without a begun write");
        // Apply without begin is noted, and the held writes are still applied.
        for (const Write& write : m_pending)
            ImageMemory().Write(write.address, write.bytes);
        m_pending.clear();
        m_begun = false;
        break;
    case kRestoreCommand:
        // Restore writes the defaults back and also ends any begun write, discarding what it held.
        ImageMemory().Write(m_baseAddress, m_defaults);
        m_pending.clear();
        m_begun = false;
        break;
    default:
        break;
    }
}
