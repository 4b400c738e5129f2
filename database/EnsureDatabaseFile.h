// EnsureDatabaseFile, the program's first-run step: an empty application database where there is none.
#pragma once

#include "database/DatabaseOpenFailure.h"

#include <string>

// What EnsureDatabaseFile found or did.
enum class DatabaseFileState
{
    Existing,
    Created,
    Failed,
};

// Attaches `database` (an empty `server` means the embedded engine on a local file, otherwise the server opens
// its own file) to see whether it exists. Only when the engine reports that the file cannot be opened is it
// created: dialect 3, character set WIN1251, owned by `user`, holding the OPTIONS table (NAME, DATA) open to every
// account, where the schema updater keeps the structure version. The engine never creates over an existing file,
// and a database that cannot be completed is dropped again, so the next start tries anew. On failure `error`
// receives the engine's text, which never carries the password: the open's error when something that cannot be
// opened is at the local path (an empty or unreadable file, a folder), the open's and the creation's when the
// creation fails. When `failure` is given, a failed call also says why in its kinds: the open's failure, or the
// creation's when the creation was refused. Under a file-size limit the embedded engine cannot work with
// (CheckEngineFileSizeLimit) the engine is not called at all; a local creation that ran out of room (the limit, a
// full disk) removes the part it wrote.
DatabaseFileState EnsureDatabaseFile(const std::string& server, const std::string& database, const std::string& user,
                                     const std::string& password, std::string& error,
                                     DatabaseOpenFailure* failure = nullptr);
