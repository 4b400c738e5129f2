// A pseudo-terminal pair: the device path a serial port opens, and the other end a test drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Owns both descriptors of one pair and closes them in its destructor. The slave end is held open
// (raw, no echo) so that the master neither reads EIO nor loses bytes before the port under test
// opens the slave path; closing the master hangs the line up for whoever has the slave open.
// Not thread-safe: one thread creates and closes it; the master descriptor may be read and written
// by one other thread while the pair lives.
class CPseudoTerminalPair
{
public:
    // Throws std::system_error when the system has no pseudo-terminal to give.
    CPseudoTerminalPair();
    ~CPseudoTerminalPair();
    CPseudoTerminalPair(const CPseudoTerminalPair&) = delete;
    CPseudoTerminalPair& operator=(const CPseudoTerminalPair&) = delete;

    // -1 once closed.
    int MasterFd() const { return m_master; }
    // The pair's own hold on the slave, -1 once dropped: it reads the line's settings while a port under test holds
    // the line exclusively, which refuses a new open to anyone but root.
    int SlaveFd() const { return m_slave; }
    // "/dev/pts/N".
    const std::string& SlavePath() const { return m_slavePath; }
    std::wstring SlavePathWide() const;

    // Hangs the line up: the slave side then reads EIO and polls POLLHUP.
    void CloseMaster();
    // Drops the pair's own hold on the slave; the master then sees a hang-up while nobody has it open.
    void CloseSlave();

    // Writes all bytes to the master; throws std::system_error on failure.
    void WriteMaster(const std::vector<std::uint8_t>& bytes);
    // Reads until `count` bytes came from the master or `timeoutMs` passed without a byte; returns what came.
    std::vector<std::uint8_t> ReadMaster(std::size_t count, int timeoutMs);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};
