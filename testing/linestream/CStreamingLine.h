// A serial line whose far end writes without pause: a pseudo-terminal fed by a foreign stream.
#pragma once

#include "testing/linestream/CLineStream.h"
#include "testing/pty/CPseudoTerminalPair.h"

#include <cstddef>
#include <string>
#include <thread>

// The port under test opens SlavePath(); a thread of this object, scheduled as the far end of a line when the stream
// has a pace (ScheduleAheadOfOrdinaryThreads), writes the stream into the master end from construction on, and reads
// and drops what the port sends, until Quiet or the destructor stops and joins it. One thread makes, quiets and
// destroys it.
class CStreamingLine
{
public:
    // Throws std::system_error when no pseudo-terminal or wake-up descriptor can be had.
    explicit CStreamingLine(CLineStream::Options options);
    ~CStreamingLine();
    CStreamingLine(const CStreamingLine&) = delete;
    CStreamingLine& operator=(const CStreamingLine&) = delete;

    const std::string& SlavePath() const { return m_pair.SlavePath(); }
    std::wstring SlavePathWide() const { return m_pair.SlavePathWide(); }

    // Stops the stream for good: the line stays open and goes quiet. Nothing when it is quiet already.
    void Quiet();

    std::size_t SentByteCount() const { return m_stream.SentByteCount(); }
    // Bytes the port sent.
    std::size_t ReceivedByteCount() const { return m_stream.ReceivedByteCount(); }

private:
    CPseudoTerminalPair m_pair;
    CLineStream m_stream;
    int m_wakeFd = -1;
    std::thread m_thread;
};
