#include "users/CBuiltInAccounts.h"

#include "app/CKelvaroApp.h"

#include <QString>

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
    if (IsBuiltIn(userId))
        return false;
    const QString name = QString::fromStdWString(fullName);
    return name.compare(QString::fromWCharArray(CKelvaroApp::kRootUser), Qt::CaseInsensitive) == 0
        || name.compare(QString::fromWCharArray(CKelvaroApp::kSupportUser), Qt::CaseInsensitive) == 0;
}

bool CBuiltInAccounts::IsFactory(const CDBActionDescr& action)
{
    return action.m_name == ActionKey::kFactory;
}
