// DatabaseOpenFailure: why the engine would not open a database, in the kinds a user can act on.
#pragma once

#include "dbclient/FBCLockFolderRefusal.h"

#include <string>

namespace FBC {
class SQLException;
}

// The kind of a failed attach or create, judged from the engine's codes and the system error they carry, with
// the engine's own message lines for a log or for a kind that has no plain words.
struct DatabaseOpenFailure {
    enum class Kind {
        None,                  // nothing failed, or the failure was not the engine's
        ServerNotAnswering,    // no server answers at the host and port
        FileNotFound,          // the database file does not exist
        AccountRefused,        // the server does not accept the account or its password
        AccessDenied,          // the file or the database may not be opened by this user
        FileInUse,             // another program holds the file open
        FileSizeLimit,         // a file would outgrow the process's file-size limit ("ulimit -f")
        DiskFull,              // no room left on the file's disk, or the disk quota is used up
        LockFolderUnusable,    // the embedded engine cannot use its lock folder
        Other,
    };

    Kind kind = Kind::None;
    // The engine's message lines (UTF-8), or the reason the engine was not called; empty for Kind::None.
    std::string engineMessage;
    // For Kind::LockFolderUnusable: the folder (UTF-8) and why it cannot be used, which the user interface words.
    std::string lockFolder;
    FBC::LockFolderRefusal lockFolderRefusal;

    static DatabaseOpenFailure FromEngine(const FBC::SQLException& error);
};
