// Room for the database's files: the process's file-size limit, checked before the embedded engine is called, and
// the room left once a write has failed.
#pragma once

#include "database/DatabaseOpenFailure.h"

#include <cstdint>
#include <optional>
#include <string>

// The largest file the embedded engine makes when it opens a database: its lock table, a file of LockMemSize bytes
// (firebird.conf, 1 MiB unless set otherwise) that it maps into memory.
inline constexpr std::uint64_t kEngineLockTableBytes = 1024 * 1024;

// The process's file-size limit (the soft RLIMIT_FSIZE, "ulimit -f") in bytes; none when there is no limit.
std::optional<std::uint64_t> FileSizeLimitBytes();

// For the embedded engine (empty `server`), a failure of Kind::FileSizeLimit when the file-size limit is below
// kEngineLockTableBytes: the engine would die of SIGBUS inside its own code when it touches the part of its lock
// table that the limit kept out of the file, so it must not be called then. Kind::None when the limit leaves room,
// and for a server, whose engine runs under limits of its own.
DatabaseOpenFailure CheckEngineFileSizeLimit(const std::string& server);

// Why writing the local database file `path` may have failed when no error said (a failed structure update): Kind::
// FileSizeLimit when the file has grown to within one of the engine's largest pages (32 KiB) of the file-size
// limit, Kind::DiskFull when its disk has less than that left for this user. Kind::None otherwise, when the file
// cannot be looked at, and for a server.
DatabaseOpenFailure CheckRoomLeft(const std::string& server, const std::string& path);
