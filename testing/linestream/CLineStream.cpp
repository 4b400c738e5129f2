// The bytes of a foreign stream and their pace on a pseudo-terminal.
#include "testing/linestream/CLineStream.h"

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace {

// One second of a GPS receiver's output, 372 bytes.
constexpr std::string_view kNmea =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n"
    "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n"
    "$GPGSV,2,2,08,15,43,054,47,17,25,106,42,22,43,296,44,24,13,127,38*7A\r\n"
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
    "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48\r\n";

// Start byte, address 1, identification: the start of a reply any broadcast request takes.
constexpr std::uint8_t kReplyHeader[] = {0x50, 0x01, 0x20};

// How often a paced stream writes what has come due.
constexpr int kTickMs = 5;
// What an unpaced stream hands the terminal at a time.
constexpr std::size_t kUnpacedPiece = 4096;

}  // namespace

CLineStream::CLineStream(Options options) : m_options(options)
{
}

std::vector<std::uint8_t> CLineStream::Next(std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    std::uniform_int_distribution<int> anyByte(0, 255);
    while (bytes.size() < count) {
        switch (m_options.content) {
        case Content::Nmea:
            bytes.push_back(static_cast<std::uint8_t>(kNmea[m_position % kNmea.size()]));
            break;
        case Content::StartBytes:
            bytes.push_back(0x50);
            break;
        case Content::RandomBytes:
            bytes.push_back(static_cast<std::uint8_t>(anyByte(m_random)));
            break;
        case Content::ReplyHeaderThenGarbage:
            bytes.push_back(m_position < std::size(kReplyHeader) ? kReplyHeader[m_position]
                                                                 : static_cast<std::uint8_t>(anyByte(m_random)));
            break;
        }
        ++m_position;
    }
    return bytes;
}

std::size_t CLineStream::DueBytes(double seconds) const
{
    const double rate = m_options.bytesPerSecond;
    if (!m_options.burstEachSecond)
        return static_cast<std::size_t>(seconds * rate);
    seconds = std::max(0.0, seconds - m_options.burstDelayMs / 1000.0);
    const double whole = static_cast<double>(static_cast<std::uint64_t>(seconds));
    const double inBurst = std::min<double>(kBurstBytes, (seconds - whole) * rate);
    return static_cast<std::size_t>(whole) * kBurstBytes + static_cast<std::size_t>(inBurst);
}

std::size_t CLineStream::Write(int masterFd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    m_sent += written;
    return written;
}

void CLineStream::Run(int masterFd, int wakeFd)
{
    ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    auto begin = std::chrono::steady_clock::now();
    const bool paced = m_options.bytesPerSecond != 0;
    // A reply header answers the port's first request; the other streams run from the start.
    bool started = m_options.content != Content::ReplyHeaderThenGarbage;
    std::vector<std::uint8_t> pending;
    std::size_t taken = 0;
    for (;;) {
        if (!started && m_received > 0) {
            started = true;
            begin = std::chrono::steady_clock::now();
        }
        if (started && paced) {
            // A line does not wait for its reader: what the terminal has no room for is lost.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            const std::size_t due = DueBytes(seconds);
            if (due > taken) {
                Write(masterFd, Next(due - taken));
                taken = due;
            }
        } else if (started) {
            if (pending.empty())
                pending = Next(kUnpacedPiece);
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(Write(masterFd, pending)));
        }

        // Paced: wake for the next tick. Unpaced: wait for room in the terminal. Not started: wait for the request.
        const short masterEvents = static_cast<short>(POLLIN | (started && !paced ? POLLOUT : 0));
        pollfd p[2] = {{wakeFd, POLLIN, 0}, {masterFd, masterEvents, 0}};
        if (::poll(p, 2, started && paced ? kTickMs : -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents != 0 || (p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
        if ((p[1].revents & POLLIN) != 0) {
            std::uint8_t dropped[512];
            const ssize_t n = ::read(masterFd, dropped, sizeof dropped);
            if (n > 0)
                m_received += static_cast<std::size_t>(n);
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                return;
        }
    }
}
