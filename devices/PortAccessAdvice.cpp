// The advice for a serial port this user may not open.
#include "devices/PortAccessAdvice.h"

#include "foundation/AccountNames.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

constexpr std::uint32_t IDS_JOIN_PORT_GROUP = 45193;
constexpr std::uint32_t IDS_LOG_IN_AGAIN = 45194;
constexpr std::uint32_t IDS_PORT_NOT_FOR_USER = 45195;

bool ProcessHoldsGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int read = count > 0 ? getgroups(count, groups.data()) : 0;
    return read > 0 && std::find(groups.begin(), groups.begin() + read, gid) != groups.begin() + read;
}

// The account's own group from the user database, which every login gives it whatever group this process runs
// under (newgrp, sg); the process's group when the database has no entry for the account.
gid_t AccountGroup(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_gid;
    return getegid();
}

// Whether the user database gives `user` (primary group `primary`) the group at its next login.
bool UserListedInGroup(const std::string& user, gid_t primary, gid_t gid)
{
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user.c_str(), primary, groups.data(), &count) < 0)
            return false;
    }
    return std::find(groups.begin(), groups.begin() + count, gid) != groups.begin() + count;
}

}  // namespace

bool PortAccessFacts::Read(const std::wstring& devicePath, PortAccessFacts& facts)
{
    struct stat status{};
    if (stat(ToFileSystemPath(devicePath).c_str(), &status) != 0)
        return false;
    const std::string user = UserName(geteuid());
    facts.user = Utf8ToWide(user);
    facts.owner = Utf8ToWide(UserName(status.st_uid));
    facts.group = Utf8ToWide(GroupName(status.st_gid));
    facts.mode = status.st_mode & 07777;
    facts.groupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    facts.inGroupNow = ProcessHoldsGroup(status.st_gid);
    facts.inGroupAtNextLogin = UserListedInGroup(user, AccountGroup(geteuid()), status.st_gid);
    return true;
}

std::wstring PortAccessAdvice(const PortAccessFacts& facts)
{
    if (facts.groupMayOpen && !facts.inGroupNow) {
        // The membership counts from the next login on: a process keeps the groups its login gave it.
        if (facts.inGroupAtNextLogin)
            return FormatResourceString(IDS_LOG_IN_AGAIN, facts.user, facts.group);
        return FormatResourceString(IDS_JOIN_PORT_GROUP, facts.group, facts.user);
    }
    wchar_t mode[8];
    std::swprintf(mode, 8, L"%04o", facts.mode);
    return FormatResourceString(IDS_PORT_NOT_FOR_USER, facts.owner, facts.group, std::wstring(mode), facts.user);
}
