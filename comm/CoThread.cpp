// Base of the serial port's threads.
#include "comm/CoThread.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

CoThread::CoThread(CoSerialPort& port) : m_port(port)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd for the serial port thread");
}

CoThread::~CoThread()
{
    ::close(m_wakeFd);
}

void CoThread::Stop()
{
    m_stopRequested = true;
    if (IsSuspended())
        Resume();
    // The counter stays set, so every later wait of the thread returns at once as well.
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}
