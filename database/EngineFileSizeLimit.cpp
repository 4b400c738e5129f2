// The check of the process's file-size limit before the embedded engine is called.
#include "database/EngineFileSizeLimit.h"

#include <sys/resource.h>

std::optional<std::uint64_t> FileSizeLimitBytes()
{
    rlimit limit{};
    // Gives no value both when getrlimit fails and when the soft limit is unlimited, so the check
    // below then passes.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

DatabaseOpenFailure CheckEngineFileSizeLimit(const std::string& server)
{
    const std::optional<std::uint64_t> limit = FileSizeLimitBytes();
    if (!server.empty() || !limit || *limit >= kEngineLockTableBytes)
        return {};
    // The members go in declaration order: kind, then the reason as engineMessage; the lock-folder
    // fields keep their defaults.
    return {DatabaseOpenFailure::Kind::FileSizeLimit,
            "The file-size limit of this process (" + std::to_string(*limit) + " bytes) is below the "
                + std::to_string(kEngineLockTableBytes)
                + " bytes of the embedded database engine's lock table; the engine was not called"};
}
