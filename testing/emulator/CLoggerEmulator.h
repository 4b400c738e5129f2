// The slave side of a QBus line: one or more emulated loggers behind one byte stream.
#pragma once

#include "testing/emulator/CEmuFault.h"
#include "testing/emulator/CEmuIdentity.h"
#include "testing/emulator/CEmuLogger.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Bytes from the master go in through Receive; the bytes the loggers send back come out, faults
// applied. Every device sees every byte, as on a shared line; replies of several devices to one
// request come out one after the other. No I/O and no clock: a pseudo-terminal runner or a fake
// connection moves the bytes. All members lock, so a test thread may configure the line while
// another thread feeds it.
class CLoggerEmulator
{
public:
    CLoggerEmulator() = default;
    CLoggerEmulator(const CLoggerEmulator&) = delete;
    CLoggerEmulator& operator=(const CLoggerEmulator&) = delete;

    // Adds a device; returns its address. Throws std::invalid_argument when the address is taken.
    std::uint8_t AddDevice(std::unique_ptr<CEmuLogger> device);
    std::uint8_t AddDevice(std::uint8_t address, const CEmuIdentity& identity, std::uint8_t checksumKind);

    // Takes bytes from the master; returns the reply bytes they caused (empty while a request is
    // incomplete, or when nobody answers).
    std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes);

    // The line cut in the middle of a reply, as when the other end goes (a cable pulled out): of the reply it hits,
    // `bytes` go out and nothing after them, and the line answers nothing more. A reply no longer than `bytes` goes
    // whole before the line goes, and is noted as unexpected. Replies of other requests, and the first `skip`
    // replies that match, go out whole. A reply of several packets counts as one.
    struct LineCut {
        std::optional<std::uint8_t> function;    // the request's function; any when empty
        std::optional<std::uint8_t> mode;        // the request's mode (function 0x24); any when empty
        std::size_t skip = 0;
        std::size_t bytes = 0;
    };
    // Arms the cut, counting replies from now on; it replaces one armed before.
    void CutLine(const LineCut& cut);
    // Whether the armed cut has hit a reply; whoever serves the line then hangs it up.
    bool IsLineCut() const;
    // The line pauses in the middle of a reply, as a logger busy with its records: of the reply `at` hits (as a cut
    // armed so would), `bytes` go out, and the rest once the test lets the line go on (CEmulatorLine::ReleaseHold).
    // Arms one hold, counting replies from now on; it replaces one armed before.
    void HoldLine(const LineCut& at);
    // For whoever serves the line: how many of the bytes the last Receive gave go out before the armed hold, when it
    // hit them; once.
    std::optional<std::size_t> TakeHold();

    // The next reply gets this fault (queued faults apply one per reply, in order).
    void QueueFault(const CEmuFault& fault);
    // Every reply gets this fault while no queued fault is left.
    void SetPersistentFault(const CEmuFault& fault);
    // No fault, no cut and no hold: the loggers answer again, on whatever line serves them now.
    void ClearFaults();

    // Runs f(CEmuLogger&) on the device now at that address, under the lock. Throws
    // std::invalid_argument when no device has the address.
    template <typename F>
    decltype(auto) WithDevice(std::uint8_t address, F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(FindDevice(address));
    }

    // Forgets partly received frames in every device, e.g. after an aborted request.
    void ResetReceivers();

    // What was asked and could not be answered, by the line (no such address) and by the devices.
    std::vector<std::string> Unexpected() const;
    // Bytes received so far, and requests handled by all devices (right checksum, addressed).
    std::size_t ReceivedByteCount() const;
    std::size_t RequestCount() const;

private:
    CEmuLogger& FindDevice(std::uint8_t address);
    void ApplyFault(std::vector<std::uint8_t>& reply, std::vector<std::uint8_t>& out);
    // Whether the armed cut or hold `point` hits the reply to `request` (null: a reply to a request that was not read
    // whole); a reply it skips counts.
    static bool Hits(std::optional<LineCut>& point, const CEmuFrame* request);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CEmuLogger>> m_devices;
    std::deque<CEmuFault> m_queued;
    std::optional<CEmuFault> m_persistent;
    std::vector<std::string> m_unexpected;
    std::size_t m_receivedBytes = 0;
    std::optional<LineCut> m_cut;
    bool m_lineCut = false;
    std::optional<LineCut> m_hold;
    std::optional<std::size_t> m_holdAt;
};
