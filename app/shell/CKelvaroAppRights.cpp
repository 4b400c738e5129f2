// The application object's login state, rights check, user events, action catalogue and database-error reporter.
#include "app/shell/CKelvaroApp.h"

#include "app/shell/CDatabaseWait.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CDialogOpeners.h"
#include "app/shell/CStatusView.h"
#include "app/shell/ReconnectingCall.h"
#include "database/CDBEventRecord.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"
#include "foundation/ResourceStrings.h"

#include <QDialog>

#include <algorithm>
#include <ctime>

const std::array<ActionRightDescr, 11> ActionRightsTable = {{
    {ActionKey::kDbConfig, 41011, 1},
    {ActionKey::kUserConfig, 41012, 1},
    {ActionKey::kLogin, 41013, 1},
    {ActionKey::kLogout, 41014, 0},
    {ActionKey::kUserLogBrowse, 41015, 1},
    {ActionKey::kFactory, 41016, 1},
    {ActionKey::kLabel, 41017, 1},
    {ActionKey::kArchPeriod, 41018, 1},
    {ActionKey::kLoggerConfig, 41019, 1},
    {ActionKey::kBattery, 41020, 1},
    {ActionKey::kAttestatInfo, 41021, 1},
}};

namespace {

CDBActionDescr* FindByName(CDBActionDescrList& list, const std::wstring& name)
{
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const CDBActionDescr& action) { return action.m_name == name; });
    return found != list.end() ? &*found : nullptr;
}

// Why a user event was not written: refused by the database, the connection lost, its commit left unanswered.
constexpr std::uint32_t kEventRefused = 46613;
constexpr std::uint32_t kEventConnectionLost = 46616;
constexpr std::uint32_t kEventUnconfirmed = 46617;
constexpr std::uint32_t IDS_RECORDING_LOGOUT = 46619;

bool InActionTable(const std::wstring& key)
{
    return std::any_of(ActionRightsTable.begin(), ActionRightsTable.end(),
                       [&](const ActionRightDescr& record) { return key == record.key; });
}

}

bool CKelvaroApp::IsActionAllowed(const std::wstring& actionKey, bool silent)
{
    if (!m_currentUser) {
        if (!silent) {
            CUserInterface::MessageBoxes().ShowMessage(LoadResourceString(40001), MessageBoxIcon::Information);
            OnUserLogin();
        }
        return false;
    }
    bool allowed = false;
    // A check that met a lost connection is made again once the reporter has reconnected.
    if (!CallReconnecting(*this, [&] { return m_db.IsActionAllowed(m_currentUser->m_id, actionKey, allowed); })) {
        if (!silent) {
            CUserInterface::MessageBoxes().ShowMessage(
                WithDatabaseAnswer(FormatResourceString(46618, ActionText(actionKey)), &m_db),
                MessageBoxIcon::Warning);
        }
        return false;
    }
    if (allowed)
        return true;
    if (!silent) {
        CUserInterface::MessageBoxes().ShowMessage(FormatResourceString(40002, ActionText(actionKey)),
                                                   MessageBoxIcon::Information);
    }
    return false;
}

void CKelvaroApp::LogUserEvent(const std::wstring& actionKey, const std::wstring& text)
{
    const std::wstring failure = WriteUserEvent(actionKey, text);
    // The user event log is the lab's record of who did what: a record missing from it is told at once.
    if (!failure.empty())
        CUserInterface::MessageBoxes().ShowMessage(failure, MessageBoxIcon::Warning);
}

std::wstring CKelvaroApp::WriteUserEvent(const std::wstring& actionKey, const std::wstring& text)
{
    if (!m_currentUser) {
        LogText(2, FormatResourceString(46611, actionKey));
        return {};
    }
    CDBActionDescr action = FindActionDescr(actionKey);
    if (action.m_id == 0 && !InActionTable(actionKey)) {
        LogText(2, FormatResourceString(46612, actionKey));
        return {};
    }
    const CTime time = static_cast<CTime>(std::time(nullptr));
    CoFBC& connection = m_db.GetConnection();
    // The connection's count of unanswered commits before the event's own commit, or after a failure before it.
    std::uint64_t unconfirmed = 0;
    const auto write = [&] {
        // The lists were emptied (a language change while the database did not answer): they are read anew.
        if (action.m_id == 0 && BuildActionCatalogue())
            action = FindActionDescr(actionKey);
        if (action.m_id == 0 || !RegisterCurrentHost()) {
            unconfirmed = connection.GetUnconfirmedCommitCount();
            return false;
        }
        CDBEventRecord event(time, m_currentUser->m_id, m_currentHost->m_id, action.m_id);
        event.SetText(text);
        unconfirmed = connection.GetUnconfirmedCommitCount();
        return m_db.AddEvent(event);
    };
    if (write())
        return {};
    std::uint32_t reason = UserEventFailure(unconfirmed);
    ReportDatabaseError(true);
    // A write that met a lost connection left nothing in the database: once the reporter has reconnected, it is
    // made there. One the database refused, or whose commit it left unanswered, is not made again.
    if (reason == kEventConnectionLost && connection.IsConnected(false)) {
        if (write())
            return {};
        reason = UserEventFailure(unconfirmed);
    }
    const std::wstring failure = FormatResourceString(reason, ActionText(actionKey));
    LogText(3, failure);
    return WithDatabaseAnswer(failure, &m_db);
}

std::uint32_t CKelvaroApp::UserEventFailure(std::uint64_t unconfirmedBefore)
{
    if (m_db.GetConnection().GetUnconfirmedCommitCount() != unconfirmedBefore)
        return kEventUnconfirmed;
    // A call that lost its connection closed it; one still open means the database refused the event.
    return m_db.GetConnection().IsConnected(false) ? kEventRefused : kEventConnectionLost;
}

std::wstring CKelvaroApp::ActionText(const std::wstring& actionKey) const
{
    for (const ActionRightDescr& record : ActionRightsTable) {
        if (actionKey == record.key)
            return LoadResourceString(record.textId);
    }
    const CDBActionDescr action = FindActionDescr(actionKey);
    return action.m_id != 0 ? action.m_text : actionKey;
}

CDBActionDescr CKelvaroApp::FindActionDescr(const std::wstring& actionKey) const
{
    for (const CDBActionDescrList* list : {&m_actions, &m_reservedActions}) {
        for (const CDBActionDescr& action : *list) {
            if (action.m_name == actionKey)
                return action;
        }
    }
    return CDBActionDescr();
}

bool CKelvaroApp::RegisterCurrentHost()
{
    if (!m_currentHost && !BuildCurrentHost())
        return false;
    if (m_currentHost->m_id != 0)
        return true;
    CDBRowList<CDBHostDescr> hosts;
    if (!m_db.GetHosts(hosts))
        return false;
    for (const CDBHostDescr& host : hosts) {
        if (host.m_ip == m_currentHost->m_ip && host.m_text == m_currentHost->m_text) {
            *m_currentHost = host;
            return true;
        }
    }
    const std::int32_t id = m_db.AddHost(*m_currentHost);
    if (id == 0)
        return false;
    m_currentHost->m_id = id;
    return true;
}

bool CKelvaroApp::BuildCurrentHost()
{
    m_currentHost.reset();
    QString address;
    QString name;
    const bool hasAddress = m_sysInfo.GetIPAddress(&address);
    const bool hasName = m_sysInfo.GetComputerName(&name);
    if (!hasAddress || !hasName) {
        // An event is never dropped for want of an address: the computer is recorded by what can be read.
        LogText(2, LoadResourceString(46614));
        if (!hasAddress)
            address.clear();
        if (!hasName)
            name.clear();
    }
    m_currentHost = std::make_unique<CDBHostDescr>(0, name.toStdWString(), address.toStdWString());
    return true;
}

void CKelvaroApp::ReportDatabaseError(bool retest)
{
    LogText(3, LoadResourceString(45005));
    CoFBC& connection = m_db.GetConnection();
    const bool reconnected = m_connected == 0;
    if (reconnected && !ConnectDatabase())
        return;
    const CDatabaseWaitCursor wait;
    // An attachment that still looks alive is made anew: the failed call may have met a server that went away
    // meanwhile. One whose try failed is not tried again within a probe interval unless the user's next action asks,
    // so a server that stays down costs an action one try at most.
    const bool connected =
        retest && !reconnected && connection.IsAttached() ? connection.Reattach() : connection.IsConnected(retest);
    if (connected) {
        if (m_statusView != nullptr) {
            m_statusView->ShowDatabaseConnected();
            m_statusView->ShowReady();
        }
    } else {
        if (m_statusView != nullptr)
            m_statusView->ShowDatabaseDisconnected();
        LogText(3, LoadResourceString(45004));
    }
}

void CKelvaroApp::OnUserLogin()
{
    CDBUserDescr user;
    if (!RunLoginDialog(user))
        return;
    m_currentUser = std::make_unique<CDBUserDescr>(user);
    if (IsActionAllowed(ActionKey::kLogin, false)) {
        LogUserEvent(ActionKey::kLogin, L"");
        LogText(1, FormatResourceString(45007, m_currentUser->GetFullName()));
        ShowLoginState();
    } else {
        m_currentUser.reset();
    }
}

void CKelvaroApp::OnUserLogout()
{
    if (!m_currentUser)
        return;
    std::wstring failure;
    {
        const CDatabaseWait wait(m_statusView, LoadResourceString(IDS_RECORDING_LOGOUT));
        failure = WriteUserEvent(ActionKey::kLogout, L"");
    }
    LogText(1, FormatResourceString(45006, m_currentUser->GetFullName()));
    m_currentUser.reset();
    ShowLoginState();
    if (!failure.empty())
        CUserInterface::MessageBoxes().ShowMessage(failure, MessageBoxIcon::Warning);
}

void CKelvaroApp::ShowLoginState()
{
    if (m_statusView == nullptr)
        return;
    if (m_currentUser) {
        const std::wstring name = m_currentUser->GetFullName();
        m_statusView->ShowLoginState(&name);
    } else {
        m_statusView->ShowLoginState(nullptr);
    }
}

bool CKelvaroApp::BuildActionCatalogue()
{
    for (std::size_t i = 0; i < ActionRightsTable.size(); ++i)
        m_actionTexts[i] = LoadResourceString(ActionRightsTable[i].textId);
    return SyncActionCatalogue();
}

bool CKelvaroApp::SyncActionCatalogue()
{
    LogText(0, LoadResourceString(45013));
    m_actions.RemoveAll();
    m_reservedActions.RemoveAll();
    if (ReadActionCatalogue())
        return true;
    // A catalogue read in part would pass for the whole one: none is kept, so the next user event reads it anew.
    m_actions.RemoveAll();
    m_reservedActions.RemoveAll();
    return false;
}

bool CKelvaroApp::ReadActionCatalogue()
{
    if (!m_db.GetActions(m_actions))
        return false;
    for (std::size_t i = 0; i < ActionRightsTable.size(); ++i) {
        const ActionRightDescr& record = ActionRightsTable[i];
        CDBActionDescr* entry = FindByName(m_actions, record.key);
        if (entry == nullptr) {
            CDBActionDescr missing(0, record.key, m_actionTexts[i], static_cast<std::int16_t>(record.flag));
            if (!InsertMissingAction(missing))
                return false;
            entry = FindByName(m_actions, record.key);
        }
        entry->m_text = m_actionTexts[i];
    }
    if (const CDBActionDescr* factory = FindByName(m_actions, ActionKey::kFactory)) {
        m_reservedActions.AddTail(*factory);
        CDBActionDescrList rest;
        for (const CDBActionDescr& action : m_actions) {
            if (action.m_name != ActionKey::kFactory)
                rest.AddTail(action);
        }
        m_actions = rest;
    }
    return true;
}

bool CKelvaroApp::InsertMissingAction(CDBActionDescr& action)
{
    LogText(1, FormatResourceString(45014, action.m_name, action.m_text));
    const std::wstring displayText = action.m_text;
    // The database holds the key, never a translated text.
    action.m_text = action.m_name;
    const std::int32_t id = m_db.AddAction(action);
    action.m_text = displayText;
    if (id == 0) {
        LogText(3, LoadResourceString(45015));
        return false;
    }
    LogText(1, FormatResourceString(45016, id));
    action.m_id = id;
    m_actions.AddTail(action);
    return true;
}

std::wstring CKelvaroApp::GetDataTypeText(int code)
{
    switch (code) {
    case 0: return LoadResourceString(42000);
    case 1: return LoadResourceString(42001);
    case 2: return LoadResourceString(42002);
    case 3: return LoadResourceString(42003);
    case 4: return LoadResourceString(42004);
    case 5: return LoadResourceString(42005);
    case 6: return LoadResourceString(42006);
    case 8: return LoadResourceString(42008);
    case 9: return LoadResourceString(42007);
    default: return LoadResourceString(42009);
    }
}

bool CKelvaroApp::RunLoginDialog(CDBUserDescr& user)
{
    DialogRequest request;
    request.user = &user;
    return CDialogOpeners::Open(ShellDialog::Login, request) == QDialog::Accepted;
}
