// A pseudo-terminal fed by a foreign stream.
#include "testing/linestream/CStreamingLine.h"

#include "testing/pty/FarEndScheduling.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

CStreamingLine::CStreamingLine(CLineStream::Options options) : m_stream(options)
{
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd for the streaming line");
    m_thread = std::thread([this, paced = options.bytesPerSecond != 0] {
        // A device keeps its pace whatever the load; a stream as fast as the terminal takes it has none to keep, and
        // ahead of the program's threads it would only take their time.
        if (paced)
            ScheduleAheadOfOrdinaryThreads();
        m_stream.Run(m_pair.MasterFd(), m_wakeFd);
    });
}

CStreamingLine::~CStreamingLine()
{
    Quiet();
    ::close(m_wakeFd);
}

void CStreamingLine::Quiet()
{
    if (!m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
}
