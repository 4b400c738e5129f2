// Sorting an engine error on opening a database into the kinds a user can act on, by engine code and system error.
#include "database/DatabaseOpenFailure.h"

#include "dbclient/FBCLockFolder.h"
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
// A server that did not take the connection within the client's connect time (it does not answer).
constexpr std::int32_t kConnectReject = 335544421;
constexpr std::int32_t kNetConnect = 335544722;
constexpr std::int32_t kConfigAccessDenied = 335544831;
constexpr std::int32_t kAlreadyOpened = 335545107;
constexpr std::int32_t kLockFolderAccess = 335544992;

bool HasAny(const std::vector<std::int32_t>& codes, std::initializer_list<std::int32_t> wanted)
{
    return std::any_of(codes.begin(), codes.end(), [wanted](std::int32_t code) {
        return std::find(wanted.begin(), wanted.end(), code) != wanted.end();
    });
}

// The engine names the lock folder, or a file in it, when it cannot use it.
bool NamesLockFolder(const FBC::SQLException& error, const std::string& folder)
{
    return HasAny(error.EngineCodes(), {kLockFolderAccess})
           || error.EngineMessage().find(folder + "/") != std::string::npos;
}

// Why the lock folder cannot be used: the reason the binding gave, or the engine's own, with the system error behind
// it or else the engine's last message line.
FBC::LockFolderRefusal LockFolderRefusalOf(const FBC::SQLException& error)
{
    if (error.GetLockFolderRefusal().Refused())
        return error.GetLockFolderRefusal();
    FBC::LockFolderRefusal refusal;
    refusal.kind = FBC::LockFolderRefusal::Kind::EngineRefused;
    refusal.systemError = error.SystemError();
    const std::string& message = error.EngineMessage();
    const std::size_t lastLine = message.rfind('\n');
    refusal.engineText = lastLine == std::string::npos ? message : message.substr(lastLine + 1);
    return refusal;
}

DatabaseOpenFailure::Kind KindOf(const FBC::SQLException& error, const std::string& lockFolder)
{
    using Kind = DatabaseOpenFailure::Kind;
    const std::vector<std::int32_t>& codes = error.EngineCodes();
    const std::int32_t system = error.SystemError();
    if (NamesLockFolder(error, lockFolder))
        return Kind::LockFolderUnusable;
    // Another engine instance (another program) holds the file: its lock cannot be had.
    if (HasAny(codes, {kAlreadyOpened, kLockTimeout}) || (HasAny(codes, {kIoError}) && system == EWOULDBLOCK))
        return Kind::FileInUse;
    if (HasAny(codes, {kNetworkError, kNetConnect, kNetLookup, kConnectReject}))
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
    const std::string& lockFolder = FBC::LockFolder::Engine().Path();
    DatabaseOpenFailure failure;
    failure.kind = KindOf(error, lockFolder);
    failure.engineMessage = error.EngineMessage();
    if (failure.kind == Kind::LockFolderUnusable) {
        failure.lockFolder = lockFolder;
        failure.lockFolderRefusal = LockFolderRefusalOf(error);
    }
    return failure;
}
