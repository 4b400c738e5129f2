#include "users/CBuiltInAccounts.h"

#include "app/shell/CKelvaroApp.h"
#include "users/CUser.h"
#include "users/CUsergroup.h"

#include <QString>

#include <algorithm>
#include <string>

CBuiltInAccounts::CBuiltInAccounts(std::int32_t rootId, std::int32_t supportId, std::int32_t loggedInId)
    : m_rootId(rootId), m_supportId(supportId), m_loggedInId(loggedInId)
{
}

CBuiltInAccounts CBuiltInAccounts::FromApplication(const CKelvaroApp& application)
{
    const CDBUserDescr* user = application.GetCurrentUser();
    return CBuiltInAccounts(application.GetRootUserId(), application.GetSupportUserId(), user ? user->m_id : 0);
}

bool CBuiltInAccounts::IsReservedNameFor(const std::wstring& fullName, std::int32_t userId) const
{
    return !IsBuiltIn(userId) && IsReservedName(fullName);
}

bool CBuiltInAccounts::IsReservedName(const std::wstring& name)
{
    std::u32string kept;
    for (const char32_t code : QString::fromStdWString(name).toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category != QChar::Other_Format && category != QChar::Other_Control)
            kept.push_back(code);
    }
    const QString visible =
        QString::fromUcs4(kept.data(), static_cast<qsizetype>(kept.size())).trimmed().toCaseFolded();
    return visible == QString::fromWCharArray(CKelvaroApp::kRootUser)
        || visible == QString::fromWCharArray(CKelvaroApp::kSupportUser);
}

bool CBuiltInAccounts::IsFactory(const CDBActionDescr& action)
{
    return action.m_name == ActionKey::kFactory;
}

bool CBuiltInAccounts::HoldsFactory(const CUser& user)
{
    const auto holds = [](const CDBActionDescrList& actions) {
        return std::any_of(actions.begin(), actions.end(), &CBuiltInAccounts::IsFactory);
    };
    return holds(user.m_allowedActions)
        || std::any_of(user.GetGroups().begin(), user.GetGroups().end(),
                       [&holds](const CUsergroup* group) { return holds(group->m_allowedActions); });
}
