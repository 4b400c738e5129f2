// app/shell: the application object with its settings, language and texts, and the ways the program meets the
// user: message boxes, modal waits, the busy state and the hooks every box, dialog and file choice opens through.
// The application object: start-up, program log, database connection, login state, rights check and user events.
#pragma once

#include "app/document/CKelvaroDoc.h"
#include "app/shell/CLanguageManager.h"
#include "database/CDBActionDescrList.h"
#include "database/CDBHostDescr.h"
#include "database/CDBUserDescr.h"
#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "foundation/CLogger.h"
#include "toolkit/CTkSysInfo.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CDBUpdateTool;
class CStatusView;
class CUserActionWatch;

// The keys of the actions that rights are granted for; callers pass them to IsActionAllowed and LogUserEvent.
namespace ActionKey {
inline constexpr wchar_t kDbConfig[] = L"DB_CONFIG";
inline constexpr wchar_t kUserConfig[] = L"USER_CONFIG";
inline constexpr wchar_t kLogin[] = L"LOGIN";
inline constexpr wchar_t kLogout[] = L"LOGOUT";
inline constexpr wchar_t kUserLogBrowse[] = L"USER_LOG_BROWSE";
inline constexpr wchar_t kFactory[] = L"FACTORY";
inline constexpr wchar_t kLabel[] = L"LABEL";
inline constexpr wchar_t kArchPeriod[] = L"ARCH_PERIOD";
inline constexpr wchar_t kLoggerConfig[] = L"LOGGER_CONFIG";
inline constexpr wchar_t kBattery[] = L"BATTERY";
inline constexpr wchar_t kAttestatInfo[] = L"ATTESTAT_INFO";
}

// One record of the action table: the key, the string id of its description, and whether it needs a grant.
struct ActionRightDescr {
    const wchar_t* key;
    std::uint32_t textId;
    int flag;
};

// The actions rights are granted for, in catalogue order.
extern const std::array<ActionRightDescr, 11> ActionRightsTable;

// Owned by main beside the QApplication, made and used on the user-interface thread; installed as the device
// domain's application services while it lives. The program log may be written from any thread; its lines reach
// the status view through the user-interface thread's event queue, so a writer never waits for the window.
class CKelvaroApp : public CApplicationServices
{
public:
    // Commands of the application's message map.
    static constexpr int kCommandLogin = 32773;
    static constexpr int kCommandLogout = 32774;
    static constexpr int kCommandDatabaseSettings = 32775;

    // The built-in accounts and where their ids are recorded.
    static constexpr wchar_t kRootUser[] = L"root";
    static constexpr wchar_t kSupportUser[] = L"support";
    static constexpr wchar_t kRootIdOption[] = L"ROOT_USER_ID";
    static constexpr wchar_t kSupportIdOption[] = L"SUPPORT_USER_ID";
    // The program's own embedded database in the program folder, made without asking on the first start.
    static constexpr wchar_t kDefaultDatabaseFile[] = L"Kelvaro.fdb";

    CKelvaroApp();
    ~CKelvaroApp() override;
    CKelvaroApp(const CKelvaroApp&) = delete;
    CKelvaroApp& operator=(const CKelvaroApp&) = delete;

    // The first part of start-up, which the main window's panes and views need before they are made: the
    // profile's names, the graph library, the language and the document. Runs once; InitInstance runs it too.
    void InitDocument();
    // Start-up after the QApplication and the locale rule: graph library, document, program log, folders,
    // database. Always true; the database may be unreachable.
    bool InitInstance();
    // Logs the user out and writes "Stop".
    void ExitInstance();

    // The main window's status view; null while there is none.
    void SetStatusView(CStatusView* view) { m_statusView = view; }
    CStatusView* GetStatusView() const { return m_statusView; }
    // Replaces the source of the computer's name and address (tests).
    void SetSysInfo(const CTkSysInfo& sysInfo) { m_sysInfo = sysInfo; }

    // The folder of the executable, ending in '/'.
    std::wstring GetProgramFolder();
    // Creates the folder (one level) when missing; a failure is logged (45017), nothing more.
    void EnsureFolder(std::wstring folder);

    bool ConnectDatabase();
    void DisconnectDatabase();
    // Detaches the database for the program's end, without the check of the connection that DisconnectDatabase makes
    // (a question to a server that may not answer).
    void CloseDatabase();
    // The structure update, the action catalogue and the built-in accounts, all while the program holds the
    // database against other programs; while another one holds it, this one waits modally (3 minutes at most).
    bool BootstrapDatabase();
    bool RunDatabaseUpdate();
    bool EnsureRootUser();
    bool EnsureSupportUser();

    // CApplicationServices
    bool IsActionAllowed(const std::wstring& actionKey, bool silent) override;
    void LogUserEvent(const std::wstring& actionKey, const std::wstring& text) override;
    void ReportDatabaseError(bool retest) override;
    CLogger* GetProgramLog() override { return &m_programLog; }
    CdbLoggers* GetDatabase() override { return &m_db; }
    // The document; null before InitDocument.
    CKelvaroDoc* GetCurrentDocument() override { return m_document.get(); }
    // FormatDisplayDateTime of the user interface ("пн 14.12.2026 01:11:53" in Ukrainian).
    std::wstring FormatDisplayDateTime(CTime time) override;

    CDBActionDescr FindActionDescr(const std::wstring& actionKey) const;
    // The action's text in the user's language, as the user event log shows it; without a catalogue too.
    std::wstring ActionText(const std::wstring& actionKey) const;
    bool RegisterCurrentHost();
    bool BuildCurrentHost();
    bool BuildActionCatalogue();
    // Reads the action catalogue and adds the actions it lacks; on failure both lists are left empty.
    bool SyncActionCatalogue();
    bool InsertMissingAction(CDBActionDescr& action);
    static std::wstring GetDataTypeText(int code);

    // Commands 32773 and 32774. The logout waits on the database as the login does, and says so in the status pane;
    // a logout that could not be recorded is told once the user is shown logged out.
    void OnUserLogin();
    void OnUserLogout();
    // Whether command 32773 is enabled: only while nobody is logged in.
    bool OnUpdateUserLogin() const { return !m_currentUser; }
    // Command 32775: the database-settings dialog; needs neither a login nor a right.
    void OnDatabaseSettings();
    // Command 57664: the About box.
    void OnAppAbout();

    bool IsConnected() const { return m_connected != 0; }
    // The server and database name of the last connection attempt, as "settings.ini" holds them (code page 1251).
    const std::string& GetServer() const { return m_server; }
    const std::string& GetDatabaseName() const { return m_database; }
    const CDBUserDescr* GetCurrentUser() const { return m_currentUser.get(); }
    const CDBHostDescr* GetCurrentHost() const { return m_currentHost.get(); }
    const CDBActionDescrList& GetActions() const { return m_actions; }
    const CDBActionDescrList& GetReservedActions() const { return m_reservedActions; }
    CDBUpdateTool* GetRunningUpdateTool() const { return m_runningUpdateTool; }
    // The recorded ids of "root" and "support"; 0 until the bootstrap has found or made them.
    std::int32_t GetRootUserId() const { return m_rootUserId; }
    std::int32_t GetSupportUserId() const { return m_supportUserId; }
    bool HighColourIcons() const { return m_highColourIcons != 0; }
    CLanguageManager& GetLanguageManager() { return m_languageManager; }

private:
    // SyncActionCatalogue's reading and completing of the lists, which it empties again on failure.
    bool ReadActionCatalogue();
    // Writes the user event of the current user: empty when it was written, or when it is only logged (nobody logged
    // in, an action no catalogue knows). Otherwise the text of the box that tells it was not written, with the
    // reason, which is logged too.
    std::wstring WriteUserEvent(const std::wstring& actionKey, const std::wstring& text);
    // Runs the login dialog through the shell's opener; true with the user it accepted.
    bool RunLoginDialog(CDBUserDescr& user);

    void InitLogging();
    // Whether the embedded engine may go on with the database file at `enginePath` (UTF-8): true when something is
    // there, when its folder is missing (the engine's error names the path), when it is the program's own first
    // database (kDefaultDatabaseFile in the program folder on the first start), or when the user chose in the box
    // naming it to create a new, empty database there. False when the user chose to change the connection:
    // nothing is made, and Settings > Database opens once the current work has returned. The question and the
    // answer go to the program log.
    bool ConfirmDatabaseFile(const std::string& enginePath);
    // Status pane 3 follows the connection's attachment, whichever path made or lost it; called by whichever thread
    // made the call.
    void ShowAttachment(bool attached);
    // Queues one program-log line to the user-interface thread; called by whichever thread writes it.
    void ForwardLogLine(std::wstring line);
    void LogText(int level, const std::wstring& text) { m_programLog.Log(level, text); }
    // The text id of why a user event's write failed: its commit left unanswered (the connection's count of such
    // commits is no longer `unconfirmedBefore`), the connection lost, or the event refused by the database.
    std::uint32_t UserEventFailure(std::uint64_t unconfirmedBefore);

    // Finds or creates the account, records its id, and grants it the actions `granted` accepts. A new account
    // takes the password of `passwordKey` in "settings.ini" [Accounts], else `defaultPassword`; without either it
    // is created locked, with an INFO line saying how to open it.
    bool EnsureBuiltInUser(const wchar_t* name, const char* passwordKey, const char* defaultPassword,
                           const wchar_t* idOption, bool (*granted)(const std::wstring& name), std::int32_t& id);
    // One WARNING line for each built-in account whose stored code is still its default's.
    void WarnDefaultPasswords();
    void SetLoggedInUser(std::unique_ptr<CDBUserDescr> user);
    void ShowLoginState();

    // Closed last, so it records the whole run.
    CLogger m_programLog;
    // Lives on the user-interface thread; the program log's lines are queued to it.
    QObject m_uiContext;
    std::wstring m_programFolder;
    CdbLoggers m_db;
    // Lets each action the user asks for attach m_db's lost connection anew.
    std::unique_ptr<CUserActionWatch> m_userActions;
    // The settings values of the connection (code page 1251), as the data-access object was given them.
    std::string m_server;
    std::string m_database;
    int m_connected = 0;
    // Set by InitInstance when the program folder held no program log yet: the program's first start there.
    bool m_firstStart = false;
    CDBUpdateTool* m_runningUpdateTool = nullptr;
    CDBActionDescrList m_actions;
    CDBActionDescrList m_reservedActions;
    std::unique_ptr<CDBUserDescr> m_currentUser;
    std::unique_ptr<CDBHostDescr> m_currentHost;
    int m_highColourIcons = 1;
    std::array<std::wstring, 11> m_actionTexts;
    std::int32_t m_rootUserId = 0;
    std::int32_t m_supportUserId = 0;
    CTkSysInfo m_sysInfo;
    CStatusView* m_statusView = nullptr;
    CLanguageManager m_languageManager;
    // Declared last, so it goes first.
    std::unique_ptr<CKelvaroDoc> m_document;
};
