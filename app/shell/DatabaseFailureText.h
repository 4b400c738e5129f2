// Why a connection to the database failed, in the user's words.
#pragma once

#include "database/DatabaseOpenFailure.h"

#include <string>

// The reason of a failed connection to `database` on `server` ("host/port"; code page 1251, as "settings.ini"
// holds it): no server answering, file not found, account refused, access denied, file in use, the file-size
// limit, a full disk, an unusable lock folder, else the engine's own message lines. Empty for Kind::None.
std::wstring DatabaseFailureText(const DatabaseOpenFailure& failure, const std::string& server,
                                 const std::wstring& database);
