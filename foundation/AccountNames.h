// The names the system's user and group databases give to user and group numbers.
#pragma once

#include <sys/types.h>

#include <string>

// The user's name for `uid`, the number as text when the user database has none. Safe from any thread.
std::string UserName(uid_t uid);
// The group's name for `gid`, the number as text when the group database has none. Safe from any thread.
std::string GroupName(gid_t gid);
