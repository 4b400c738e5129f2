#include "database/DatabaseOpenFailure.h"

#include "dbclient/FBCSQLException.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>

namespace {

// Engine error codes (the client library's isc_... values).
constexpr std::int32_t kIoError = 335544344;
constexpr std::int32_t kNoPrivilege = 335544352;
constexpr std::int32_t kLogin = 335544472;
constexpr std::int32_t kLockTimeout = 335544510;
constexpr std::int32_t kNetLookup = 335544704;
constexpr std::int32_t kNetworkError = 335544721;
constexpr std::int32_t kNetConnect = 335544722;
constexpr std::int32_t kConfigAccessDenied = 335544831;
constexpr std::int32_t kAlreadyOpened = 335545107;

bool HasAny(const std::vector<std::int32_t>& codes, std::initializer_list<std::int32_t> wanted)
{
    return std::any_of(codes.begin(), codes.end(), [wanted](std::int32_t code) {
        return std::find(wanted.begin(), wanted.end(), code) != wanted.end();
    });
}

DatabaseOpenFailure::Kind KindOf(const FBC::SQLException& error)
{
    using Kind = DatabaseOpenFailure::Kind;
    const std::vector<std::int32_t>& codes = error.EngineCodes();
    const std::int32_t system = error.SystemError();
    // Another engine instance (another program) holds the file: its lock cannot be had.
    if (HasAny(codes, {kAlreadyOpened, kLockTimeout}) || (HasAny(codes, {kIoError}) && system == EWOULDBLOCK))
        return Kind::FileInUse;
    if (HasAny(codes, {kNetworkError, kNetConnect, kNetLookup}))
        return Kind::ServerNotAnswering;
    if (HasAny(codes, {kLogin}))
        return Kind::AccountRefused;
    if (HasAny(codes, {kNoPrivilege, kConfigAccessDenied}) || system == EACCES || system == EPERM)
        return Kind::AccessDenied;
    if (system == ENOENT || system == ENOTDIR)
        return Kind::FileNotFound;
    if (system == EFBIG)
        return Kind::FileSizeLimit;
    if (system == ENOSPC || system == EDQUOT)
        return Kind::DiskFull;
    return Kind::Other;
}

}  // namespace

DatabaseOpenFailure DatabaseOpenFailure::FromEngine(const FBC::SQLException& error)
{
    return {KindOf(error), error.EngineMessage()};
}
