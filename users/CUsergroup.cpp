// Copying a group with its member links, and adding and removing members, each link kept on both sides.
#include "users/CUsergroup.h"

#include "users/CUser.h"

#include <algorithm>

CUsergroup::CUsergroup(const CDBGroupDescr& row) : CDBGroupDescr(row) {}

CUsergroup::CUsergroup(const CUsergroup& other)
    : CDBGroupDescr(other),
      m_allowedActions(other.m_allowedActions),
      m_membersNode(other.m_membersNode),
      m_rightsNode(other.m_rightsNode)
{
    // Each AddMember also calls the user's AddGroup, so every member of the source lists the copy
    // among its groups too.
    for (CUser* user : other.m_members)
        AddMember(user);
}

CUsergroup& CUsergroup::operator=(const CUsergroup& other)
{
    if (this == &other)
        return *this;
    CDBGroupDescr::operator=(other);
    const std::list<CUser*> members = other.m_members;
    RemoveAllMembers();
    m_allowedActions = other.m_allowedActions;
    for (CUser* user : members)
        AddMember(user);
    m_membersNode = other.m_membersNode;
    m_rightsNode = other.m_rightsNode;
    return *this;
}

// The group unlinks itself from every member, so no user keeps a pointer to it after destruction.
CUsergroup::~CUsergroup()
{
    RemoveAllMembers();
}

void CUsergroup::AddMember(CUser* user)
{
    if (!user || HasMember(user))
        return;
    // The push comes before user->AddGroup, so the call back into AddMember finds HasMember true
    // and stops the mutual recursion.
    m_members.push_back(user);
    user->AddGroup(this);
}

void CUsergroup::RemoveMember(CUser* user)
{
    const auto found = std::find(m_members.begin(), m_members.end(), user);
    if (found == m_members.end())
        return;
    // The erase comes first, so user->RemoveGroup's call back into RemoveMember finds nothing and
    // returns.
    m_members.erase(found);
    user->RemoveGroup(this);
}

void CUsergroup::RemoveAllMembers()
{
    while (!m_members.empty())
        RemoveMember(m_members.front());
}

bool CUsergroup::HasMember(const CUser* user) const
{
    return std::find(m_members.begin(), m_members.end(), user) != m_members.end();
}
