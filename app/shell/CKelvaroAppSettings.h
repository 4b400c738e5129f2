// The user interface's values in "settings.ini": where the database is and how much the program log writes.
#pragma once

#include "foundation/CIniSettingsBase.h"

#include <string>

// "settings.ini" in the program folder, bound on construction; made on the caller's stack where a value is
// needed and discarded afterwards. Values are code page 1251 text. A missing value (or "+++" in a [MainDB] key)
// is replaced by its default, which is written back at once.
class CKelvaroAppSettings : public CIniSettingsBase
{
public:
    CKelvaroAppSettings();

    // [MainDB] "server"; the loopback address when not set.
    std::string GetServer();
    void SetServer(const std::string& server);
    // [MainDB] "database"; "LoggersDB" when not set.
    std::string GetDatabase();
    void SetDatabase(const std::string& database);
    // [Log] "level", the program log's minimum level (0 DEBUG to 4 FATAL); 1 when absent.
    int GetLogLevel();
    // [MainDB] "server_answer_seconds": how long a database server may leave a call unanswered before the call is
    // cancelled (FBC::ServerWait); 15 when absent, empty or commented out. A value that is not a whole number from 2
    // to 3600 gives 15, and `refused` holds it as written; otherwise `refused` is emptied. Read only, never written.
    int GetServerAnswerSeconds(std::string& refused);

    enum class AccountPassword { NotGiven, Given, Unconvertible };
    // [Accounts] "root_password" and "support_password": the password a built-in account is created with, in
    // code page 1251 as the login dialog codes a typed one. A value that is valid UTF-8 is converted (Unconvertible,
    // `password` untouched, when it has a character code page 1251 cannot hold); any other value is taken as code
    // page 1251 bytes. An absent, commented-out or empty key is NotGiven. Read only, never written.
    AccountPassword GetAccountPassword(const std::string& key, std::string& password);

private:
    std::string GetMainDBValue(const std::string& key, const std::string& defaultValue);
};
