// The database administrator's password the program uses for the service manager and the update scripts.
#pragma once

#include <string>

// "pondlarix", unless "settings.ini" in the program folder has an active key "sysdba_password" in section
// "MainDB", as a real server has its own administrator password. Read anew on every call.
std::string GetAdministratorPassword();
