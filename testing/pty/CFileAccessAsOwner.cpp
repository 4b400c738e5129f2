// Leaving and restoring the file-access override of the calling thread.
#include "testing/pty/CFileAccessAsOwner.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace {

constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The calling thread's capability sets (the first 32 capabilities, where both overrides lie).
struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
};

Capabilities Read()
{
    Capabilities capabilities;
    if (syscall(SYS_capget, &capabilities.header, capabilities.data) != 0)
        throw std::runtime_error("capget failed");
    return capabilities;
}

void Write(Capabilities& capabilities)
{
    if (syscall(SYS_capset, &capabilities.header, capabilities.data) != 0)
        throw std::runtime_error("capset failed");
}

}  // namespace

CFileAccessAsOwner::CFileAccessAsOwner()
{
    Capabilities capabilities = Read();
    m_effective = capabilities.data[0].effective;
    if ((m_effective & kOverrides) == 0)
        return;
    capabilities.data[0].effective &= ~kOverrides;
    Write(capabilities);
    m_changed = true;
}

CFileAccessAsOwner::~CFileAccessAsOwner()
{
    if (!m_changed)
        return;
    try {
        Capabilities capabilities = Read();
        capabilities.data[0].effective = m_effective;
        Write(capabilities);
    } catch (const std::exception&) {
        // The permitted set still holds both; a later test that needs them fails visibly.
    }
}
