// Looking up user and group names.
#include "foundation/AccountNames.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace {

// Room for one entry's strings; when an entry needs more, the lookup reports an error and the
// number is returned as text instead.
constexpr std::size_t kEntryBufferBytes = 16384;

}  // namespace

std::string UserName(uid_t uid)
{
    std::vector<char> buffer(kEntryBufferBytes);
    passwd entry{};
    passwd* found = nullptr;
    // The reentrant call fills only local storage, so concurrent callers share nothing; an error
    // or a null result means no name.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(kEntryBufferBytes);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}
