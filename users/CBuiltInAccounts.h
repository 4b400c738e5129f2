// The rules of the built-in accounts "root" and "support" and of the factory right, decided by recorded ids.
#pragma once

#include "database/CDBActionDescr.h"
#include "database/CDBUserDescr.h"

#include <cstdint>
#include <string>

class CKelvaroApp;
class CUser;

// A snapshot of the recorded ids and of the logged-in user's id, taken when made. A user is built-in only by
// its id; the full name "root" on another id makes an ordinary user. Plain value; any thread.
class CBuiltInAccounts
{
public:
    CBuiltInAccounts(std::int32_t rootId, std::int32_t supportId, std::int32_t loggedInId);
    // From the application object's recorded ids and its logged-in user.
    static CBuiltInAccounts FromApplication(const CKelvaroApp& application);

    bool IsRoot(std::int32_t userId) const { return userId != 0 && userId == m_rootId; }
    bool IsBuiltIn(std::int32_t userId) const { return userId != 0 && (userId == m_rootId || userId == m_supportId); }
    // The names of the built-in accounts may not be edited.
    bool NamesReadOnly(const CDBUserDescr& user) const { return IsBuiltIn(user.m_id); }
    // Only the built-in "root" grants or withdraws the factory right.
    bool MayChangeFactory() const { return IsRoot(m_loggedInId); }
    // The factory right is offered for granting only to the built-in "root".
    bool OffersReservedActions() const { return MayChangeFactory(); }
    // A full name that only the built-in accounts may carry, asked for the user of the given id (see
    // IsReservedName).
    bool IsReservedNameFor(const std::wstring& fullName, std::int32_t userId) const;
    // A name that reads as "root" or "support": equal to one in any letter case once invisible characters
    // (formatting and control characters, such as a soft hyphen) and white space at the ends are taken out and
    // the Cyrillic and Greek letters drawn like Latin ones ("о", "ѕ", "Т", "ο") are read as those. A name in
    // ordinary Cyrillic ("Рут") is no such name.
    static bool IsReservedName(const std::wstring& name);

    static bool IsFactory(const CDBActionDescr& action);
    // The user holds the factory right by an own grant or through one of its groups.
    static bool HoldsFactory(const CUser& user);

private:
    std::int32_t m_rootId;
    std::int32_t m_supportId;
    std::int32_t m_loggedInId;
};
