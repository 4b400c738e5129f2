// The file-size limit lowered for a test and put back.
#include "testing/firebird/CScopedFileSizeLimit.h"

#include <csignal>
#include <stdexcept>

CScopedFileSizeLimit::CScopedFileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
    // Saving the old SIGXFSZ handler first lets a failed setrlimit restore it below, and lets the
    // destructor put it back.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from m_old keeps the hard limit unchanged, so the destructor may raise the soft
    // limit back without privilege.
    rlimit lowered = m_old;
    lowered.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
        std::signal(SIGXFSZ, m_oldHandler);
        throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
    }
}

CScopedFileSizeLimit::~CScopedFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
