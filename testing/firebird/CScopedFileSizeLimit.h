// CScopedFileSizeLimit: this process's file-size limit lowered for a while, as "ulimit -f" would set it.
#pragma once

#include <sys/resource.h>

// Sets the soft RLIMIT_FSIZE to `bytes` and ignores SIGXFSZ, so that a write past the limit fails with EFBIG instead
// of ending the process, as the program does; both are put back when it goes. Nothing else may write files
// meanwhile. Not copyable.
class CScopedFileSizeLimit
{
public:
    explicit CScopedFileSizeLimit(rlim_t bytes);
    ~CScopedFileSizeLimit();
    CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
    CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
