// A foreign stream on a serial line: what a GPS receiver, a console cable or a noisy adapter sends without pause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Written by Run into the far end of a pseudo-terminal, on the thread that serves the line. The bytes come paced
// (960 bytes a second is a 9,600 bit/s line, 11,520 a 115,200 bit/s one) or as fast as the terminal takes them, and
// either without pause or as a burst of about 370 bytes at the start of every second (after a delay, if asked), as a
// GPS receiver sends its sentences. What the port sends is read and dropped. The counts may be read from any thread.
class CLineStream
{
public:
    enum class Content {
        Nmea,                      // a GPS receiver's sentences ($GPGGA, $GPRMC, ...)
        StartBytes,                // 0x50, the start byte of every packet, over and over
        RandomBytes,               // one fixed pseudo-random sequence
        ReplyHeaderThenGarbage,    // once the port has sent something: the header of an identification reply
                                   // from address 1, then random bytes
    };

    struct Options {
        Content content = Content::Nmea;
        // 0: as fast as the terminal takes them.
        std::uint32_t bytesPerSecond = 960;
        bool burstEachSecond = false;
        // Bursts only: the first comes this long after the start, and every second after it.
        std::uint32_t burstDelayMs = 0;
    };

    static constexpr std::size_t kBurstBytes = 370;

    explicit CLineStream(Options options);
    CLineStream(const CLineStream&) = delete;
    CLineStream& operator=(const CLineStream&) = delete;

    // Streams into `masterFd` (made non-blocking) until `wakeFd` becomes readable or the line fails.
    void Run(int masterFd, int wakeFd);

    std::size_t SentByteCount() const { return m_sent; }
    std::size_t ReceivedByteCount() const { return m_received; }

    // The next `count` bytes of the content.
    std::vector<std::uint8_t> Next(std::size_t count);

private:
    // Bytes a paced stream has sent `seconds` after its start.
    std::size_t DueBytes(double seconds) const;
    // Writes what the terminal takes now; returns how much that was.
    std::size_t Write(int masterFd, const std::vector<std::uint8_t>& bytes);

    const Options m_options;
    std::mt19937 m_random{20240117};
    std::size_t m_position = 0;
    std::atomic<std::size_t> m_sent{0};
    std::atomic<std::size_t> m_received{0};
};
