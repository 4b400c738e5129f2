// A user of the rights model: its row, its own grants, the groups it belongs to and its password code.
#pragma once

#include "database/CDBActionDescrList.h"
#include "database/CDBUserDescr.h"

#include <list>
#include <string>

class CUsergroup;
class QTreeWidgetItem;

// Membership links with CUsergroup are mutual and hold each group at most once; destroying either side unlinks
// it. A copy is linked into the groups of its source, so it is a member of them while it lives. The groups and
// the tree nodes are not owned. User-interface thread only.
class CUser : public CDBUserDescr
{
public:
    CUser() = default;
    explicit CUser(const CDBUserDescr& row);
    CUser(const CUser& other);
    CUser& operator=(const CUser& other);
    virtual ~CUser();

    void AddGroup(CUsergroup* group);
    void RemoveGroup(CUsergroup* group);
    void RemoveAllGroups();
    bool IsMemberOf(const CUsergroup* group) const;
    const std::list<CUsergroup*>& GetGroups() const { return m_groups; }

    // Empty unless a password was set for the user in this run of the rights manager.
    const std::wstring& GetPasswordCode() const { return m_passwordCode; }
    void SetPasswordCode(const std::wstring& code) { m_passwordCode = code; }

    // The user's own grants; only actions that need a grant.
    CDBActionDescrList m_allowedActions;
    // The rights manager's "Group Memberships" and "User Rights" nodes of this user; null when not shown.
    QTreeWidgetItem* m_membershipsNode = nullptr;
    QTreeWidgetItem* m_rightsNode = nullptr;

private:
    std::list<CUsergroup*> m_groups;
    std::wstring m_passwordCode;
};
