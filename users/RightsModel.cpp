// Loading the groups and users with their granted actions and memberships; a failure is logged, shown and reported.
#include "users/RightsModel.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/ShellText.h"

#include <QMessageBox>

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_GROUPS_NOT_LOADED = 40390;
constexpr std::uint32_t IDS_USERS_NOT_LOADED = 40391;
constexpr std::uint32_t IDS_GROUP_ACTIONS_NOT_LOADED = 40392;
constexpr std::uint32_t IDS_USER_ACTIONS_NOT_LOADED = 40393;
constexpr std::uint32_t IDS_USER_GROUPS_NOT_LOADED = 40394;

// Writes the text as an ERROR line, shows it in a critical database-failure box over `parent`,
// then runs the application's database reporter with false. It always returns false, so each
// failed read can end the load with `return Fail(...)`.
bool Fail(CKelvaroApp& application, QWidget* parent, const QString& text)
{
    ShellLog(ShellLogLevel::Error, text);
    ShellMessage(parent, DatabaseFailureBox(text), QMessageBox::Critical);
    application.ReportDatabaseError(false);
    return false;
}

// The catalogue's entries of the granted actions that need a grant.
void FillAllowedActions(const CKelvaroApp& application, const CDBActionDescrList& granted,
                        CDBActionDescrList& allowed)
{
    // The list built here holds the application's catalogue entries, looked up by action name,
    // rather than the grant rows that were read.
    for (const CDBActionDescr& action : granted) {
        if (action.m_autorized != 0)
            allowed.AddTail(application.FindActionDescr(action.m_name));
    }
}

}

bool LoadRightsModel(CKelvaroApp& application, QWidget* parent, CUserList& users, CUsergroupList& groups)
{
    // Emptied first, so after a failure the lists hold only what this call read, never objects
    // from an earlier load.
    users.clear();
    groups.clear();
    CdbLoggers& db = *application.GetDatabase();

    CDBGroupDescrList groupRows;
    // All groups are built before any user, so each user's memberships can be linked to group
    // objects that already sit in `groups`.
    if (!db.GetGroups(groupRows))
        return Fail(application, parent, ShellText(IDS_GROUPS_NOT_LOADED));
    CDBUserDescrList userRows;
    if (!db.GetUsers(userRows))
        return Fail(application, parent, ShellText(IDS_USERS_NOT_LOADED));

    for (const CDBGroupDescr& row : groupRows) {
        CDBActionDescrList granted;
        if (!db.GetAllowedActions(row.m_id, granted, true))
            return Fail(application, parent,
                        ShellText(IDS_GROUP_ACTIONS_NOT_LOADED).arg(QString::fromStdWString(row.m_name)));
        // Each group object is added only after its grants were read, so a failure leaves only the
        // fully built groups before it.
        auto group = std::make_unique<CUsergroup>(row);
        FillAllowedActions(application, granted, group->m_allowedActions);
        groups.push_back(std::move(group));
    }

    for (const CDBUserDescr& row : userRows) {
        const QString fullName = QString::fromStdWString(row.GetFullName());
        CDBActionDescrList granted;
        if (!db.GetAllowedActions(row.m_id, granted, true))
            return Fail(application, parent, ShellText(IDS_USER_ACTIONS_NOT_LOADED).arg(fullName));
        CDBGroupDescrList memberships;
        if (!db.GetUserGroups(row.m_id, memberships))
            return Fail(application, parent, ShellText(IDS_USER_GROUPS_NOT_LOADED).arg(fullName));
        auto user = std::make_unique<CUser>(row);
        FillAllowedActions(application, granted, user->m_allowedActions);
        // Each membership is matched by id in a linear scan over the loaded groups. With 3
        // memberships and 10 groups this costs at most 30 comparisons; the break links each
        // membership once, to the first group with that id.
        for (const CDBGroupDescr& membership : memberships) {
            for (const auto& group : groups) {
                if (group->m_id == membership.m_id) {
                    // The user gets a raw pointer, and `groups` keeps ownership of the group.
                    user->AddGroup(group.get());
                    break;
                }
            }
        }
        users.push_back(std::move(user));
    }
    return true;
}
