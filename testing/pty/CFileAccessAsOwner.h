// CFileAccessAsOwner: file permissions bind the calling thread, and the threads it starts, even when it runs as root.
#pragma once

#include <cstdint>

// For as long as it lives, the calling thread has no file-access override (the capabilities CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH leave its effective set), so a file whose mode shuts its owner out refuses it as it refuses
// an ordinary user: how a test running as root meets a port "the user may not open". Threads started meanwhile
// inherit that. Without those capabilities (an ordinary user) it changes nothing. Restores the effective set when
// it goes; made and destroyed on one thread.
class CFileAccessAsOwner
{
public:
    CFileAccessAsOwner();
    ~CFileAccessAsOwner();
    CFileAccessAsOwner(const CFileAccessAsOwner&) = delete;
    CFileAccessAsOwner& operator=(const CFileAccessAsOwner&) = delete;

private:
    std::uint32_t m_effective = 0;
    bool m_changed = false;
};
