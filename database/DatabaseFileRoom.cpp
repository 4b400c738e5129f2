// The file-size limit before the embedded engine is called, and the room left after a failed write.
#include "database/DatabaseFileRoom.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <utility>

namespace {

// The engine's largest page: a write that failed for want of room failed within this of the end.
constexpr std::uint64_t kLargestPageBytes = 32 * 1024;

// Gives a failure of `kind` with `reason` in engineMessage, the text EnsureDatabaseFile reports as
// its error; the lock-folder fields keep their defaults.
DatabaseOpenFailure Failure(DatabaseOpenFailure::Kind kind, std::string reason)
{
    DatabaseOpenFailure failure;
    failure.kind = kind;
    failure.engineMessage = std::move(reason);
    return failure;
}

}  // namespace

std::optional<std::uint64_t> FileSizeLimitBytes()
{
    rlimit limit{};
    // A failing getrlimit and an unlimited soft limit both give no value, so callers then skip the
    // size check; only the soft limit counts, as it is the one a write runs into.
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

DatabaseOpenFailure CheckEngineFileSizeLimit(const std::string& server)
{
    const std::optional<std::uint64_t> limit = FileSizeLimitBytes();
    // For example, a limit of 524288 bytes is below the 1048576-byte lock table and gives
    // Kind::FileSizeLimit, while a limit of exactly 1048576 passes.
    if (!server.empty() || !limit || *limit >= kEngineLockTableBytes)
        return {};
    return Failure(DatabaseOpenFailure::Kind::FileSizeLimit,
                   "The file-size limit of this process (" + std::to_string(*limit) + " bytes) is below the "
                       + std::to_string(kEngineLockTableBytes)
                       + " bytes of the embedded database engine's lock table; the engine was not called");
}

DatabaseOpenFailure CheckRoomLeft(const std::string& server, const std::string& path)
{
    struct stat file {};
    // With no file at the path, or a stat that fails, there is nothing to measure, so the answer
    // is Kind::None.
    if (!server.empty() || stat(path.c_str(), &file) != 0)
        return {};
    const auto size = static_cast<std::uint64_t>(file.st_size);
    // With a 1040000-byte file and a 1048576-byte limit, 1040000 + 32768 = 1072768 exceeds the
    // limit, so the failed write is put down to the limit.
    if (const std::optional<std::uint64_t> limit = FileSizeLimitBytes(); limit && size + kLargestPageBytes > *limit)
        return Failure(DatabaseOpenFailure::Kind::FileSizeLimit,
                       "The database file (" + std::to_string(size) + " bytes) has reached the file-size limit of "
                           + "this process (" + std::to_string(*limit) + " bytes)");
    struct statvfs disk {};
    // A bare file name has an empty parent, for which statvfs fails and the disk check is skipped.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (statvfs(folder.c_str(), &disk) == 0) {
        // f_bavail counts the blocks left to users without privilege, in units of f_frsize: 7
        // blocks of 4096 bytes give 28672, below 32768, so Kind::DiskFull.
        const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
        if (free < kLargestPageBytes)
            return Failure(DatabaseOpenFailure::Kind::DiskFull,
                           "The disk of the database file has " + std::to_string(free) + " bytes left");
    }
    return {};
}
