// A serial line to emulated loggers: a pseudo-terminal whose far end a thread serves with the emulator.
#pragma once

#include "testing/linestream/CLineStream.h"
#include "testing/pty/CPseudoTerminalPair.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

class CLoggerEmulator;

// The port under test opens SlavePath(); a thread of this object reads what the port sends from the master end, echoes
// it when asked (a two-wire line), hands it to the emulator and writes the replies back, optionally paced like a 9600
// bit/s line (about 1.04 ms a byte); the thread is scheduled as the far end of a line (ScheduleAheadOfOrdinaryThreads),
// so a loaded machine does not pause a reply. The emulator's hold pauses a reply inside it until the test releases
// the line. Once the emulator's line cut hits a reply, the line hangs up, or, with a stream after the cut, carries that
// stream from then on (the logger's line taken over by a GPS receiver, a console or a noisy adapter). The emulator
// belongs to the test and must outlive the line; the test may configure it while the line runs. Stops and joins its
// thread in the destructor.
class CEmulatorLine
{
public:
    struct Options {
        bool echo = false;
        bool pace9600 = false;
        std::optional<CLineStream::Options> streamAfterCut;
        // How long every reply waits before it goes out, as a logger that takes its time to fetch records.
        std::chrono::milliseconds replyDelay{0};
    };

    // Throws std::system_error when no pseudo-terminal or wake-up descriptor can be had.
    CEmulatorLine(CLoggerEmulator& emulator, Options options);
    ~CEmulatorLine();
    CEmulatorLine(const CEmulatorLine&) = delete;
    CEmulatorLine& operator=(const CEmulatorLine&) = delete;

    const std::string& SlavePath() const { return m_pair.SlavePath(); }
    std::wstring SlavePathWide() const { return m_pair.SlavePathWide(); }

    // Stops serving and closes the master end: whoever has the slave open sees the line hang up.
    void HangUp();
    // Whether the line has hung up: by HangUp, or by itself once the emulator's line cut hit a reply (the bytes
    // of the reply that still went out were left to be read first) and no stream follows the cut. True from just
    // before the line closes, so a reader that has found the line closed finds it true.
    bool HasHungUp() const { return m_hungUp; }

    // Bytes read from the port so far.
    std::size_t ReceivedByteCount() const { return m_received; }

    // Whether the line holds inside a reply at the emulator's hold (CLoggerEmulator::HoldLine), true from just after
    // the bytes before the hold were written.
    bool IsHolding() const { return m_holding; }
    // Lets the held reply go on; a release while nothing is held lets the next hold pass at once.
    void ReleaseHold();

private:
    void Serve();
    void Stop();
    void Send(const std::uint8_t* bytes, std::size_t count);
    // Waits `delay`; false when the line is stopped meanwhile.
    bool Delay(std::chrono::milliseconds delay);
    // Waits for ReleaseHold; false when the line is stopped meanwhile.
    bool Hold();
    // The serving thread's end after a line cut: waits (bounded) until the port has read what went out, then
    // closes the master end.
    void HangUpAfterCut();

    CLoggerEmulator& m_emulator;
    const Options m_options;
    CPseudoTerminalPair m_pair;
    int m_wakeFd = -1;
    int m_releaseFd = -1;
    std::atomic<std::size_t> m_received{0};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_hungUp{false};
    std::thread m_thread;
};
