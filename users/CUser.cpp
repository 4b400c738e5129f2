// Copying a user with its group links, and joining and leaving groups, each link kept on both sides.
#include "users/CUser.h"

#include "users/CUsergroup.h"

#include <algorithm>

CUser::CUser(const CDBUserDescr& row) : CDBUserDescr(row) {}

CUser::CUser(const CUser& other)
    : CDBUserDescr(other),
      m_allowedActions(other.m_allowedActions),
      m_membershipsNode(other.m_membershipsNode),
      m_rightsNode(other.m_rightsNode),
      m_passwordCode(other.m_passwordCode)
{
    for (CUsergroup* group : other.m_groups)
        AddGroup(group);
}

CUser& CUser::operator=(const CUser& other)
{
    if (this == &other)
        return *this;
    CDBUserDescr::operator=(other);
    // The source's groups are copied first: unlinking could otherwise change the list being read when the source
    // shares a group with this user.
    const std::list<CUsergroup*> groups = other.m_groups;
    RemoveAllGroups();
    m_allowedActions = other.m_allowedActions;
    for (CUsergroup* group : groups)
        AddGroup(group);
    m_passwordCode = other.m_passwordCode;
    m_membershipsNode = other.m_membershipsNode;
    m_rightsNode = other.m_rightsNode;
    return *this;
}

CUser::~CUser()
{
    RemoveAllGroups();
}

void CUser::AddGroup(CUsergroup* group)
{
    if (!group || IsMemberOf(group))
        return;
    m_groups.push_back(group);
    group->AddMember(this);
}

void CUser::RemoveGroup(CUsergroup* group)
{
    const auto found = std::find(m_groups.begin(), m_groups.end(), group);
    if (found == m_groups.end())
        return;
    m_groups.erase(found);
    group->RemoveMember(this);
}

void CUser::RemoveAllGroups()
{
    while (!m_groups.empty())
        RemoveGroup(m_groups.front());
}

bool CUser::IsMemberOf(const CUsergroup* group) const
{
    return std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end();
}
