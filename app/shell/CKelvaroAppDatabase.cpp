// The application object's database connection and the bootstrap run after each connection.
#include "app/shell/CKelvaroApp.h"

#include "app/shell/CKelvaroAppSettings.h"
#include "app/shell/CStatusView.h"
#include "app/shell/DatabaseFailureText.h"
#include "app/shell/EngineText.h"
#include "app/shell/PaintShownWindows.h"
#include "database/AdministratorPassword.h"
#include "database/CCurrentUpdater.h"
#include "database/CDBUpdateLock.h"
#include "database/CDBUpdateTool.h"
#include "database/DatabaseFileRoom.h"
#include "database/EnsureDatabaseFile.h"
#include "dbclient/FBCServerWait.h"
#include "devices/CMessageBoxes.h"
#include "devices/CModalWait.h"
#include "devices/CUserInterface.h"
#include "devices/CWorkerEnd.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/MD5Tool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr std::uint32_t IDS_WAITING_FOR_PREPARATION = 46620;
constexpr std::uint32_t IDS_PREPARATION_KEPT = 46621;
constexpr std::uint32_t IDS_HOLD_FAILED = 46622;
constexpr std::uint32_t IDS_DATABASE_CREATED = 46654;
constexpr std::uint32_t IDS_ANSWER_SECONDS_REFUSED = 46512;

// How long a start waits for another program that prepares the same database.
constexpr std::chrono::milliseconds kDatabaseHoldLimit{180000};

// The password "root" is created with unless "settings.ini" gives another; "support" is then created locked.
// The support password is only looked for, to warn about a database that still has it.
const char kRootPassword[] = "qivonrel";
const char kSupportPassword[] = "malverosintak";

bool AnyAction(const std::wstring&)
{
    return true;
}

bool SupportAction(const std::wstring& name)
{
    static const std::set<std::wstring> kSupportActions = {L"LOGIN", L"FACTORY", L"LOGGER_CONFIG", L"ARCH_PERIOD",
                                                            L"LABEL", L"BATTERY", L"ATTESTAT_INFO"};
    return kSupportActions.contains(name);
}

std::wstring PasswordCode(const std::string& password)
{
    return CharacterSetConvertTool::ToWide(MD5Tool::Create()->GetHexDigest(password));
}

// 32 random hexadecimal digits, the form of a password code: no password anyone knows has it, so the account
// cannot log in until its password is set.
std::wstring LockedPasswordCode()
{
    std::random_device random;
    std::wstring code;
    for (int i = 0; i < 32; ++i)
        code += L"0123456789abcdef"[random() % 16];
    return code;
}

// Runs `wait` on a thread of its own while the user interface waits for it modally, so the window stays alive.
void WaitModally(const std::function<void()>& wait)
{
    CWorkerEnd end;
    std::thread worker;
    try {
        worker = std::thread([&wait, &end] {
            wait();
            end.Signal();
        });
    } catch (const std::system_error&) {
        // No thread for it: the wait blocks here instead.
        wait();
        return;
    }
    CUserInterface::ModalWait().WaitForWorker(end);
    worker.join();
}

}

bool CKelvaroApp::ConnectDatabase()
{
    std::string server;
    std::string database;
    std::string refusedAnswerSeconds;
    int answerSeconds = 0;
    {
        CKelvaroAppSettings settings;
        server = settings.GetServer();
        database = settings.GetDatabase();
        answerSeconds = settings.GetServerAnswerSeconds(refusedAnswerSeconds);
    }
    if (!refusedAnswerSeconds.empty())
        LogText(2, FormatResourceString(IDS_ANSWER_SECONDS_REFUSED,
                                        CharacterSetConvertTool::ToWide(refusedAnswerSeconds), answerSeconds));
    // Every attachment of the program through a server, the workers' too, waits this long for one that does not
    // answer.
    FBC::ServerWait::SetProcessBound(std::chrono::seconds(answerSeconds));
    std::wstring wideServer;
    std::wstring wideDatabase;
    const CharacterSetConvertTool convert;
    if (!convert.MultiByteToUnicode(server, wideServer) || !convert.MultiByteToUnicode(database, wideDatabase)) {
        const std::wstring text = LoadResourceString(40006);
        LogText(3, text);
        CUserInterface::MessageBoxes().ShowMessage(text, MessageBoxIcon::Error);
        return false;
    }

    // The attaches wait on the database: a dialog or box closed before (the settings, the reporter's) is not left
    // on the screen meanwhile.
    PaintShownWindows();
    DisconnectDatabase();
    LogText(1, LoadResourceString(45010));
    LogText(1, FormatResourceString(45011, wideServer, wideDatabase));
    m_server = server;
    m_database = database;
    m_db.SetServer(EngineText(server));
    m_db.SetDatabase(EngineDatabaseName(server, database));

    // Under a file-size limit too small for its own files the embedded engine would die: it is not called then.
    DatabaseOpenFailure failure = CheckEngineFileSizeLimit(server);
    bool opened = failure.kind == DatabaseOpenFailure::Kind::None;
    if (opened && server.empty()) {
        // The embedded engine works on a local file, which is made when missing where the program may make it or
        // the user chose so; a server's database is never created by the program.
        if (!ConfirmDatabaseFile(m_db.GetDatabase()))
            return false;
        std::string error;
        const DatabaseFileState state =
            EnsureDatabaseFile("", m_db.GetDatabase(), "SYSDBA", GetAdministratorPassword(), error, &failure);
        if (state == DatabaseFileState::Created)
            LogText(1, FormatResourceString(IDS_DATABASE_CREATED, Utf8ToWideText(m_db.GetDatabase())));
        if (state == DatabaseFileState::Failed) {
            std::error_code ignored;
            const bool exists = std::filesystem::exists(std::filesystem::path(m_db.GetDatabase()), ignored);
            LogText(3, FormatResourceString(exists ? 46639 : 46615, wideDatabase, Utf8ToWideText(error)));
            opened = false;
        }
    }
    if (opened) {
        opened = m_db.Connect();
        failure = m_db.GetConnection().GetLastOpenFailure();
    }
    if (opened && BootstrapDatabase()) {
        m_connected = 1;
        LogText(1, FormatResourceString(40292, wideServer, wideDatabase));
        if (m_statusView != nullptr) {
            m_statusView->ShowDatabaseConnected();
            m_statusView->ShowReady();
        }
        return true;
    }

    DisconnectDatabase();
    // A structure update cut short by the disk or the file-size limit says so only in the log.
    if (failure.kind == DatabaseOpenFailure::Kind::None)
        failure = CheckRoomLeft(server, m_db.GetDatabase());
    // What failed, why, and where the connection is changed.
    std::wstring text = FormatResourceString(45012, wideServer, wideDatabase);
    if (const std::wstring reason = DatabaseFailureText(failure, server, wideDatabase); !reason.empty())
        text += L"\n" + reason;
    text += L"\n" + LoadResourceString(46638);
    LogText(3, text);
    CUserInterface::MessageBoxes().ShowMessage(text, MessageBoxIcon::Error);
    return false;
}

void CKelvaroApp::DisconnectDatabase()
{
    if (m_db.GetConnection().IsConnected(false)) {
        LogText(1, FormatResourceString(45009, CharacterSetConvertTool::ToWide(m_server),
                                        CharacterSetConvertTool::ToWide(m_database)));
        m_db.GetConnection().Close();
        m_currentHost.reset();
    }
    if (m_statusView != nullptr)
        m_statusView->ShowDatabaseDisconnected();
    m_connected = 0;
    m_actions.RemoveAll();
    m_reservedActions.RemoveAll();
}

void CKelvaroApp::CloseDatabase()
{
    m_db.GetConnection().Close();
    m_connected = 0;
}

bool CKelvaroApp::BootstrapDatabase()
{
    // Two programs starting on one new database would each create the structure, the action catalogue and the
    // built-in accounts: one holds the database while it does, the other waits and then finds them there.
    const std::wstring server = CharacterSetConvertTool::ToWide(m_server);
    const std::wstring database = CharacterSetConvertTool::ToWide(m_database);
    CDBUpdateLock hold(m_db);
    const CDBUpdateLock::Result held =
        hold.Acquire(kDatabaseHoldLimit, [&](const std::function<void()>& wait) {
            LogText(1, FormatResourceString(IDS_WAITING_FOR_PREPARATION, server, database,
                                            static_cast<unsigned>(kDatabaseHoldLimit.count() / 1000)));
            WaitModally(wait);
        });
    if (held == CDBUpdateLock::Result::HeldElsewhere) {
        LogText(3, FormatResourceString(IDS_PREPARATION_KEPT, server, database,
                                        static_cast<unsigned>(kDatabaseHoldLimit.count() / 1000)));
        return false;
    }
    if (held == CDBUpdateLock::Result::Failed) {
        LogText(3, FormatResourceString(IDS_HOLD_FAILED, server, database, hold.GetLastError()));
        return false;
    }
    if (!RunDatabaseUpdate() || !BuildActionCatalogue() || !EnsureRootUser() || !EnsureSupportUser())
        return false;
    WarnDefaultPasswords();
    return true;
}

bool CKelvaroApp::RunDatabaseUpdate()
{
    CDBUpdateTool tool(&m_db);
    m_runningUpdateTool = &tool;
    tool.SetProgramFolder(GetProgramFolder());
    tool.SetScriptsFolder(L"Update/ConfDB/");
    tool.SetSharedLogger(&m_programLog);
    bool updated = false;
    {
        CCurrentUpdater current(tool);
        updated = tool.UpdateDatabase();
    }
    m_runningUpdateTool = nullptr;
    return updated;
}

bool CKelvaroApp::EnsureRootUser()
{
    return EnsureBuiltInUser(kRootUser, "root_password", kRootPassword, kRootIdOption, &AnyAction, m_rootUserId);
}

bool CKelvaroApp::EnsureSupportUser()
{
    return EnsureBuiltInUser(kSupportUser, "support_password", nullptr, kSupportIdOption, &SupportAction,
                             m_supportUserId);
}

bool CKelvaroApp::EnsureBuiltInUser(const wchar_t* name, const char* passwordKey, const char* defaultPassword,
                                    const wchar_t* idOption, bool (*granted)(const std::wstring& name),
                                    std::int32_t& id)
{
    id = 0;
    CDBUserDescrList users;
    if (!m_db.GetUsers(users))
        return false;

    // The recorded id holds while its row exists; otherwise the first user of that full name, or a new one.
    std::wstring recorded;
    if (m_db.GetOption(idOption, recorded)) {
        const std::int32_t recordedId = static_cast<std::int32_t>(std::wcstol(recorded.c_str(), nullptr, 10));
        if (std::any_of(users.begin(), users.end(), [&](const CDBUserDescr& u) { return u.m_id == recordedId; }))
            id = recordedId;
    }
    if (id == 0) {
        const CDBUserDescr account{std::wstring(name)};
        const auto found = std::find_if(users.begin(), users.end(),
                                        [&](const CDBUserDescr& u) { return u.IsSameName(account); });
        if (found != users.end()) {
            id = found->m_id;
        } else {
            std::string password;
            switch (CKelvaroAppSettings().GetAccountPassword(passwordKey, password)) {
            case CKelvaroAppSettings::AccountPassword::Given:
                break;
            case CKelvaroAppSettings::AccountPassword::Unconvertible:
                LogText(3, FormatResourceString(46630, CharacterSetConvertTool::ToWide(passwordKey)));
                [[fallthrough]];
            case CKelvaroAppSettings::AccountPassword::NotGiven:
                if (defaultPassword != nullptr)
                    password = defaultPassword;
                break;
            }
            const bool locked = password.empty();
            id = m_db.AddUser(account, locked ? LockedPasswordCode() : PasswordCode(password));
            if (id == 0)
                return false;
            if (locked)
                LogText(1, FormatResourceString(46631, std::wstring(name)));
        }
        if (!m_db.SetOption(idOption, std::to_wstring(id)))
            return false;
    }

    CDBActionDescrList held;
    if (!m_db.GetAllowedActions(id, held, true))
        return false;
    std::set<std::wstring> heldNames;
    for (const CDBActionDescr& action : held)
        heldNames.insert(action.m_name);
    for (const CDBActionDescrList* list : {&m_actions, &m_reservedActions}) {
        for (const CDBActionDescr& action : *list) {
            if (!granted(action.m_name) || heldNames.contains(action.m_name))
                continue;
            if (!m_db.AllowAction(id, action.m_id))
                return false;
            heldNames.insert(action.m_name);
        }
    }
    return true;
}

void CKelvaroApp::WarnDefaultPasswords()
{
    const struct {
        const wchar_t* name;
        std::int32_t id;
        const char* password;
    } accounts[] = {{kRootUser, m_rootUserId, kRootPassword}, {kSupportUser, m_supportUserId, kSupportPassword}};
    for (const auto& account : accounts) {
        CDBUserDescr user{std::wstring(account.name)};
        user.m_id = account.id;
        int result = -1;
        if (m_db.CheckUserPassword(user, PasswordCode(account.password), result) && result == 0)
            LogText(2, FormatResourceString(46610, account.name));
    }
}
