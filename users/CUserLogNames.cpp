// The texts of user, computer and action ids, a stand-in text kept for an id without one.
#include "users/CUserLogNames.h"

#include "foundation/ResourceStrings.h"

#include <string>

namespace {

constexpr std::uint32_t IDS_UNKNOWN_USER = 40460;
constexpr std::uint32_t IDS_UNKNOWN_HOST = 40461;
constexpr std::uint32_t IDS_UNKNOWN_ACTION = 40462;

}

const QString& CUserLogNames::UserText(std::int32_t id)
{
    return Text(m_users, id, IDS_UNKNOWN_USER);
}

const QString& CUserLogNames::HostText(std::int32_t id)
{
    return Text(m_hosts, id, IDS_UNKNOWN_HOST);
}

const QString& CUserLogNames::ActionText(std::int32_t id)
{
    return Text(m_actions, id, IDS_UNKNOWN_ACTION);
}

// An id without a text gets the formatted unknown text stored under it. For example, unknown user
// 17 gets IDS_UNKNOWN_USER with "17", and later calls return that same stored string. The
// reference points into the map; unordered_map keeps element references valid across rehashing.
const QString& CUserLogNames::Text(Texts& texts, std::int32_t id, std::uint32_t unknownId)
{
    const auto found = texts.find(id);
    if (found != texts.end())
        return found->second;
    return texts.emplace(id, QString::fromStdWString(FormatResourceString(unknownId, std::to_wstring(id))))
        .first->second;
}
