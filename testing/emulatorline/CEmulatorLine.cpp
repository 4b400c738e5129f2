// The logger emulator served on a pseudo-terminal.
#include "testing/emulatorline/CEmulatorLine.h"

#include "testing/emulator/CLoggerEmulator.h"
#include "testing/pty/FarEndScheduling.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Ten bits a character at 9600 bit/s.
constexpr std::chrono::microseconds kByteTime9600{1042};
// How long a cut line waits for the port to read what went out before it.
constexpr std::chrono::seconds kCutDrainLimit{2};

// Bytes written to the line that the port has not read yet, also those the terminal layer has not yet handed to the
// port's side (a poll of the slave finishes that hand-over first).
int Unread(int slaveFd)
{
    pollfd p{slaveFd, POLLIN, 0};
    while (::poll(&p, 1, 0) < 0 && errno == EINTR) {
    }
    int waiting = 0;
    return ::ioctl(slaveFd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

}  // namespace

CEmulatorLine::CEmulatorLine(CLoggerEmulator& emulator, Options options) : m_emulator(emulator), m_options(options)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd for the emulator line");
    m_releaseFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_releaseFd < 0) {
        const int error = errno;
        ::close(m_wakeFd);
        throw std::system_error(error, std::generic_category(), "eventfd for the emulator line's hold");
    }
    m_thread = std::thread([this] { Serve(); });
}

CEmulatorLine::~CEmulatorLine()
{
    Stop();
    ::close(m_releaseFd);
    ::close(m_wakeFd);
}

void CEmulatorLine::Stop()
{
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

void CEmulatorLine::ReleaseHold()
{
    const std::uint64_t one = 1;
    while (::write(m_releaseFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CEmulatorLine::HangUp()
{
    Stop();
    // Set before the line closes (sequentially consistent), so a reader that finds the line closed finds it hung up.
    m_hungUp = true;
    m_pair.CloseMaster();
}

void CEmulatorLine::HangUpAfterCut()
{
    // The pair's own hold on the slave sees the bytes still waiting for the port's reader.
    const auto deadline = std::chrono::steady_clock::now() + kCutDrainLimit;
    while (m_pair.SlaveFd() >= 0 && Unread(m_pair.SlaveFd()) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set before the line closes, as HangUp does.
    m_hungUp = true;
    m_pair.CloseMaster();
}

void CEmulatorLine::Send(const std::uint8_t* bytes, std::size_t count)
{
    if (!m_options.pace9600) {
        m_pair.WriteMaster(std::vector<std::uint8_t>(bytes, bytes + count));
        return;
    }
    auto due = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        std::this_thread::sleep_until(due);
        m_pair.WriteMaster({bytes[i]});
        due += kByteTime9600;
    }
}

bool CEmulatorLine::Delay(std::chrono::milliseconds delay)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd wake{m_wakeFd, POLLIN, 0};
        const int polled = ::poll(&wake, 1, static_cast<int>(left.count()));
        if (polled > 0)
            return false;
        if (polled < 0 && errno != EINTR)
            return false;
    }
}

bool CEmulatorLine::Hold()
{
    m_holding = true;
    for (;;) {
        pollfd p[2] = {{m_wakeFd, POLLIN, 0}, {m_releaseFd, POLLIN, 0}};
        const int polled = ::poll(p, 2, -1);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0 || p[0].revents != 0)
            return false;
        std::uint64_t releases = 0;
        if (::read(m_releaseFd, &releases, sizeof releases) < 0 && errno != EAGAIN)
            return false;
        m_holding = false;
        return true;
    }
}

void CEmulatorLine::Serve()
{
    ScheduleAheadOfOrdinaryThreads();
    std::uint8_t buffer[512];
    for (;;) {
        pollfd p[2] = {{m_wakeFd, POLLIN, 0}, {m_pair.MasterFd(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents != 0)
            return;
        if ((p[1].revents & POLLIN) == 0)
            return;
        const ssize_t n = ::read(m_pair.MasterFd(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;
        m_received += static_cast<std::size_t>(n);
        try {
            if (m_options.echo)
                Send(buffer, static_cast<std::size_t>(n));
            const std::vector<std::uint8_t> reply =
                m_emulator.Receive(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
            const std::optional<std::size_t> hold = m_emulator.TakeHold();
            if (!reply.empty() && !Delay(m_options.replyDelay))
                return;
            const std::size_t beforeHold = hold.value_or(reply.size());
            Send(reply.data(), beforeHold);
            if (hold && !Hold())
                return;
            Send(reply.data() + beforeHold, reply.size() - beforeHold);
        } catch (const std::system_error&) {
            return;
        }
        if (m_emulator.IsLineCut()) {
            if (m_options.streamAfterCut) {
                CLineStream stream(*m_options.streamAfterCut);
                stream.Run(m_pair.MasterFd(), m_wakeFd);
            } else {
                HangUpAfterCut();
            }
            return;
        }
    }
}
