// A pseudo-terminal pair for tests.
#include "testing/pty/CPseudoTerminalPair.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno when it runs, so call it straight after the failing call.
[[noreturn]] void ThrowErrno(const char* call)
{
    throw std::system_error(errno, std::generic_category(), call);
}

// Setting fd to -1 makes a second close, such as CloseMaster followed by the destructor, do
// nothing.
void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

CPseudoTerminalPair::CPseudoTerminalPair()
{
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal, and O_CLOEXEC
    // keeps it out of child processes.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        ThrowErrno("posix_openpt");
    char name[PATH_MAX] = {};
    // The slave cannot be opened until grantpt and unlockpt have succeeded, and ptsname_r then
    // yields its path.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        // errno is saved because close may overwrite it before the throw.
        const int saved = errno;
        CloseFd(m_master);
        throw std::system_error(saved, std::generic_category(), "pseudo-terminal setup");
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    termios settings{};
    // This branch covers a failed open as well as a failed tcgetattr; errno comes from whichever
    // of the two failed.
    if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0) {
        const int saved = errno;
        CloseFd(m_slave);
        CloseFd(m_master);
        throw std::system_error(saved, std::generic_category(), "open " + m_slavePath);
    }
    // A fresh slave is in cooked mode with echo: the first bytes the master wrote would come straight back.
    ::cfmakeraw(&settings);
    ::tcsetattr(m_slave, TCSANOW, &settings);
}

CPseudoTerminalPair::~CPseudoTerminalPair()
{
    CloseFd(m_slave);
    CloseFd(m_master);
}

std::wstring CPseudoTerminalPair::SlavePathWide() const
{
    // Widens each byte on its own, which is enough for the plain ASCII path.
    return std::wstring(m_slavePath.begin(), m_slavePath.end());
}

void CPseudoTerminalPair::CloseMaster()
{
    CloseFd(m_master);
}

void CPseudoTerminalPair::CloseSlave()
{
    CloseFd(m_slave);
}

void CPseudoTerminalPair::WriteMaster(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Loops over partial writes until every byte has gone; EINTR retries.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno("write to pseudo-terminal master");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> CPseudoTerminalPair::ReadMaster(std::size_t count, int timeoutMs)
{
    std::vector<std::uint8_t> result;
    while (result.size() < count) {
        pollfd p{m_master, POLLIN, 0};
        // The timeout applies to each wait, so the whole read may take longer as long as bytes
        // keep coming.
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout, an error, or a hang-up without data ends the read with what has come so far.
        if (ready <= 0 || (p.revents & POLLIN) == 0)
            break;
        std::uint8_t buffer[256];
        // Reads are capped at what is still wanted, so the result never exceeds count; for count
        // 300, at most 256 bytes are read, then 44.
        const ssize_t n = ::read(m_master, buffer, std::min(sizeof buffer, count - result.size()));
        if (n <= 0)
            break;
        result.insert(result.end(), buffer, buffer + n);
    }
    return result;
}
