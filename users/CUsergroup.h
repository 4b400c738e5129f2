// A user group of the rights model: its row, its grants and its members.
#pragma once

#include "database/CDBActionDescrList.h"
#include "database/CDBGroupDescr.h"

#include <list>

class CUser;
class QTreeWidgetItem;

// The mirror image of CUser: member links are mutual, each user at most once, and destroying either side unlinks
// it. A copy is linked to every member of its source. Members and tree nodes are not owned. User-interface thread
// only.
class CUsergroup : public CDBGroupDescr
{
public:
    CUsergroup() = default;
    explicit CUsergroup(const CDBGroupDescr& row);
    CUsergroup(const CUsergroup& other);
    CUsergroup& operator=(const CUsergroup& other);
    virtual ~CUsergroup();

    void AddMember(CUser* user);
    void RemoveMember(CUser* user);
    void RemoveAllMembers();
    bool HasMember(const CUser* user) const;
    const std::list<CUser*>& GetMembers() const { return m_members; }

    // The group's grants; only actions that need a grant.
    CDBActionDescrList m_allowedActions;
    // The rights manager's "Group Members" and "Group Rights" nodes of this group; null when not shown.
    QTreeWidgetItem* m_membersNode = nullptr;
    QTreeWidgetItem* m_rightsNode = nullptr;

private:
    std::list<CUser*> m_members;
};
