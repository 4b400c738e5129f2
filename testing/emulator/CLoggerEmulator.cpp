// The slave side of a QBus line.
#include "testing/emulator/CLoggerEmulator.h"

#include <algorithm>
#include <utility>

std::uint8_t CLoggerEmulator::AddDevice(std::unique_ptr<CEmuLogger> device)
{
    // Every member takes m_mutex, so devices may be added while another thread feeds the line.
    std::lock_guard lock(m_mutex);
    // The address check runs before ownership is taken; when it throws, the passed device is
    // destroyed with its unique_ptr.
    for (const auto& present : m_devices) {
        if (present->Address() == device->Address())
            throw std::invalid_argument("emulator already has a device at address " + std::to_string(device->Address()));
    }
    m_devices.push_back(std::move(device));
    // The address is read from the stored element because `device` has been moved from.
    return m_devices.back()->Address();
}

std::uint8_t CLoggerEmulator::AddDevice(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind)
{
    return AddDevice(std::make_unique<CEmuLogger>(address, identity, checksumKind));
}

// Called with m_mutex already held, as WithDevice does; AddDevice keeps addresses unique, so at
// most one device matches.
CEmuLogger& CLoggerEmulator::FindDevice(std::uint8_t address)
{
    for (const auto& device : m_devices) {
        if (device->Address() == address)
            return *device;
    }
    throw std::invalid_argument("emulator has no device at address " + std::to_string(address));
}

void CLoggerEmulator::ApplyFault(std::vector<std::uint8_t>& reply, std::vector<std::uint8_t>& out)
{
    // A queued fault comes before the persistent one and is used up by this reply; the persistent
    // fault stays for later replies.
    std::optional<CEmuFault> fault = m_persistent;
    if (!m_queued.empty()) {
        fault = m_queued.front();
        m_queued.pop_front();
    }
    if (fault) {
        // A silenced reply adds nothing to `out`, neither leading bytes nor reply.
        if (fault->silence)
            return;
        out.insert(out.end(), fault->leadingBytes.begin(), fault->leadingBytes.end());
        // The reply's last byte has every bit flipped before it is appended.
        if (fault->corruptChecksum && !reply.empty())
            reply.back() ^= 0xFF;
    }
    out.insert(out.end(), reply.begin(), reply.end());
}

bool CLoggerEmulator::Hits(std::optional<LineCut>& point, const CEmuFrame* request)
{
    if (!point)
        return false;
    // An empty function or mode matches any reply; a set one needs a request read whole with the
    // same value.
    if (point->function && (request == nullptr || request->function != *point->function))
        return false;
    if (point->mode && (request == nullptr || request->mode != *point->mode))
        return false;
    // Only matching replies count against `skip`; each one lowers it and goes out untouched.
    if (point->skip > 0) {
        --point->skip;
        return false;
    }
    return true;
}

std::vector<std::uint8_t> CLoggerEmulator::Receive(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> out;
    // After a cut the bytes are dropped before counting, so ReceivedByteCount stops growing as
    // well.
    if (m_lineCut)
        return out;
    for (const std::uint8_t byte : bytes) {
        ++m_receivedBytes;
        bool addressed = false;
        std::optional<std::uint8_t> foreignAddress;
        // Every device sees every byte, in the order they were added, and their replies go into
        // `out` in that order.
        for (const auto& device : m_devices) {
            std::vector<std::uint8_t> reply;
            std::uint8_t address = 0;
            // Comparing the request count before and after tells whether this byte completed a
            // recorded request.
            const std::size_t requests = device->Requests().size();
            switch (device->Receive(byte, reply, address)) {
            case CEmuLogger::Outcome::Answered: {
                addressed = true;
                const std::size_t replyStart = out.size();
                ApplyFault(reply, out);
                const bool recorded = device->Requests().size() > requests;
                const CEmuFrame* request = recorded ? &device->Requests().back() : nullptr;
                // The length spans what ApplyFault appended, leading bytes included.
                const std::size_t length = out.size() - replyStart;
                // The hold point is an offset into this call's output: with 3 bytes already out, a
                // 12-byte reply and a hold of 5, m_holdAt is 8.
                if (Hits(m_hold, request)) {
                    m_holdAt = replyStart + std::min(m_hold->bytes, length);
                    m_hold.reset();
                }
                // A cut keeps replyStart plus `bytes` of the output, skips the remaining devices
                // and input bytes, and closes the line until ClearFaults.
                if (Hits(m_cut, request)) {
                    if (m_cut->bytes >= length)
                        m_unexpected.push_back("a line cut after byte " + std::to_string(m_cut->bytes)
                                               + " of a reply of " + std::to_string(length)
                                               + " bytes, which went whole");
                    out.resize(std::min(out.size(), replyStart + m_cut->bytes));
                    m_cut.reset();
                    m_lineCut = true;
                    return out;
                }
                break;
            }
            case CEmuLogger::Outcome::Silent:
                addressed = true;
                break;
            case CEmuLogger::Outcome::Foreign:
                foreignAddress = address;
                break;
            case CEmuLogger::Outcome::Pending:
                break;
            }
        }
        // Devices of other protocol versions split the line into frames differently: a frame one device reads
        // as foreign may still be pending, or answered, at the device that has the address.
        const bool someoneHasIt = std::any_of(m_devices.begin(), m_devices.end(),
                                              [&](const auto& device) { return device->Address() == foreignAddress; });
        // Noted only when no device answered or stayed silent on this byte and no device owns the
        // foreign address.
        if (foreignAddress && !addressed && !someoneHasIt)
            m_unexpected.push_back("request to address " + std::to_string(*foreignAddress) + ", which no device has");
    }
    return out;
}

void CLoggerEmulator::CutLine(const LineCut& cut)
{
    std::lock_guard lock(m_mutex);
    m_cut = cut;
}

bool CLoggerEmulator::IsLineCut() const
{
    std::lock_guard lock(m_mutex);
    return m_lineCut;
}

void CLoggerEmulator::HoldLine(const LineCut& at)
{
    std::lock_guard lock(m_mutex);
    m_hold = at;
}

std::optional<std::size_t> CLoggerEmulator::TakeHold()
{
    std::lock_guard lock(m_mutex);
    // Taking the hold also clears it, so it is reported once.
    return std::exchange(m_holdAt, std::nullopt);
}

void CLoggerEmulator::QueueFault(const CEmuFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_queued.push_back(fault);
}

void CLoggerEmulator::SetPersistentFault(const CEmuFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_persistent = fault;
}

void CLoggerEmulator::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
    m_persistent.reset();
    m_cut.reset();
    // Clearing the cut flag reopens the line, so Receive answers again.
    m_lineCut = false;
    m_hold.reset();
    m_holdAt.reset();
}

void CLoggerEmulator::ResetReceivers()
{
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices)
        device->ResetReceiver();
}

std::vector<std::string> CLoggerEmulator::Unexpected() const
{
    std::lock_guard lock(m_mutex);
    // The line's own notes come first, then each device's in device order.
    std::vector<std::string> all = m_unexpected;
    for (const auto& device : m_devices)
        all.insert(all.end(), device->Unexpected().begin(), device->Unexpected().end());
    return all;
}

std::size_t CLoggerEmulator::ReceivedByteCount() const
{
    std::lock_guard lock(m_mutex);
    return m_receivedBytes;
}

std::size_t CLoggerEmulator::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& device : m_devices)
        count += device->Requests().size();
    return count;
}
