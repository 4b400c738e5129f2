// The application object's connection, bootstrap and built-in accounts, on the embedded engine.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CDialogDBSettings.h"
#include "app/shell/CKelvaroAppSettings.h"
#include "database/EnsureDatabaseFile.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/MD5Tool.h"
#include "testing/firebird/CScopedFileSizeLimit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

// Hex MD5 digest of the password's bytes, widened one char per wchar_t; hex digits are ASCII, so
// narrowing it back, as ExpectNoSecretsInLog does, gives the same text.
std::wstring Code(const std::string& password)
{
    const std::string hex = MD5Tool::Create()->GetHexDigest(password);
    return std::wstring(hex.begin(), hex.end());
}

// A loopback port on which nothing listens.
int FreePort()
{
    // Binding to port 0 on loopback lets the kernel pick an unused port; getsockname reads the
    // number back, and closing the socket leaves nothing listening on it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// The question for a database file that does not exist.
QString MissingFileQuestion(const std::filesystem::path& path)
{
    // ExpectBox is given this exact text, so it has to match the program's question character for
    // character; the path goes in as its native string.
    return QStringLiteral("The database file '%1' does not exist: its path may be mistyped, or its disk not mounted.\n"
                          "Create a new, empty database there? It holds no loggers, archives or users of any other "
                          "database.\nIf not, nothing is created, and Settings > Database opens to change the "
                          "connection.")
        .arg(QString::fromStdString(path.string()));
}

// Eleven action names; the stored ACTIONS table and root's own grants are expected to equal this
// set exactly.
const std::set<std::wstring> kAllKeys = {L"DB_CONFIG", L"USER_CONFIG", L"LOGIN", L"LOGOUT", L"USER_LOG_BROWSE",
                                         L"FACTORY", L"LABEL", L"ARCH_PERIOD", L"LOGGER_CONFIG", L"BATTERY",
                                         L"ATTESTAT_INFO"};
// The support account's grants, with LOGOUT, which needs none.
const std::set<std::wstring> kSupportKeys = {L"LOGIN", L"LOGOUT", L"FACTORY", L"LOGGER_CONFIG", L"ARCH_PERIOD",
                                             L"LABEL", L"BATTERY", L"ATTESTAT_INFO"};

// Reads the started application's database straight through its own queries, so every helper here
// needs StartApplication to have connected first.
class AppDatabaseTest : public CApplicationFixture
{
protected:
    // Dereferences GetDatabase unchecked: only valid while the application holds a database
    // object.
    CdbLoggers& Db() { return *App().GetDatabase(); }

    // A set, so the order of the rows and any repeats do not matter; a failed query is recorded as
    // a test failure and the names read so far are returned.
    std::set<std::wstring> OwnActions(std::int32_t userId)
    {
        CDBActionDescrList actions;
        EXPECT_TRUE(Db().GetAllowedActions(userId, actions, true));
        std::set<std::wstring> names;
        for (const CDBActionDescr& action : actions)
            names.insert(action.m_name);
        return names;
    }

    // The result starts at -1, so a check that never sets it counts as refused; the tests take 0
    // as accepted. The password is coded with Code before the check.
    int PasswordCheck(std::int32_t userId, const std::string& password)
    {
        CDBUserDescr user;
        user.m_id = userId;
        int result = -1;
        EXPECT_TRUE(Db().CheckUserPassword(user, Code(password), result));
        return result;
    }

    std::wstring Option(const std::wstring& name)
    {
        std::wstring value = L"<none>";
        Db().GetOption(name, value);
        return value;
    }

    // Matches on the full name, so more than one user can come back; tests use the count to check
    // that there is exactly one.
    std::vector<CDBUserDescr> UsersNamed(const std::wstring& name)
    {
        CDBUserDescrList users;
        EXPECT_TRUE(Db().GetUsers(users));
        std::vector<CDBUserDescr> named;
        for (const CDBUserDescr& user : users) {
            if (user.GetFullName() == name)
                named.push_back(user);
        }
        return named;
    }

    // The support account refuses every password tried, the empty one too.
    void ExpectSupportLocked(std::vector<std::string> tried)
    {
        // The list is taken by value, so appending the empty password leaves the caller's list
        // alone.
        tried.push_back("");
        for (const std::string& password : tried)
            EXPECT_NE(PasswordCheck(App().GetSupportUserId(), password), 0) << password;
    }

    // No line of the program log holds a password or the code of one.
    void ExpectNoSecretsInLog(const std::vector<std::string>& passwords)
    {
        // Both the password and its hex code are searched for, since either one in the log would
        // give the account away.
        for (const std::string& password : passwords) {
            const std::wstring code = Code(password);
            EXPECT_EQ(CountLogFile(password), 0u) << password;
            EXPECT_EQ(CountLogFile(std::string(code.begin(), code.end())), 0u) << password;
        }
    }
};

TEST_F(AppDatabaseTest, NewEmbeddedDatabaseIsCreatedAndBootstrapped)
{
    // The fixture's own database path starts missing: on the first start it is made without a
    // question, so no box is expected.
    ASSERT_FALSE(std::filesystem::exists(DatabasePath()));
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    EXPECT_TRUE(std::filesystem::exists(DatabasePath()));

    CDBActionDescrList stored;
    ASSERT_TRUE(Db().GetActions(stored));
    std::set<std::wstring> keys;
    for (const CDBActionDescr& action : stored) {
        EXPECT_EQ(action.m_text, action.m_name);
        // In the table each action's text is its name and only LOGOUT is stored without the
        // authorized flag.
        EXPECT_EQ(action.m_autorized, action.m_name == L"LOGOUT" ? 0 : 1) << action.m_name;
        keys.insert(action.m_name);
    }
    EXPECT_EQ(keys, kAllKeys);

    // The catalogue carries the descriptions; FACTORY is reserved.
    EXPECT_EQ(App().GetActions().GetCount(), 10u);
    EXPECT_EQ(App().FindActionDescr(L"LOGIN").m_text, L"User login");
    // The catalogue holds 10 of the 11 stored names: FACTORY is kept apart as the one reserved
    // action.
    ASSERT_EQ(App().GetReservedActions().GetCount(), 1u);
    EXPECT_EQ(App().GetReservedActions().begin()->m_name, L"FACTORY");
    for (const CDBActionDescr& action : App().GetActions())
        EXPECT_NE(action.m_name, L"FACTORY");

    const std::vector<CDBUserDescr> roots = UsersNamed(L"root");
    const std::vector<CDBUserDescr> supports = UsersNamed(L"support");
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(supports.size(), 1u);
    EXPECT_EQ(App().GetRootUserId(), roots[0].m_id);
    EXPECT_EQ(App().GetSupportUserId(), supports[0].m_id);
    // Both ids are also recorded as options, written as decimal text.
    EXPECT_EQ(Option(L"ROOT_USER_ID"), std::to_wstring(roots[0].m_id));
    EXPECT_EQ(Option(L"SUPPORT_USER_ID"), std::to_wstring(supports[0].m_id));
    EXPECT_EQ(PasswordCheck(roots[0].m_id, "qivonrel"), 0);
    // Root holds every action; support holds only the names in kSupportKeys.
    EXPECT_EQ(OwnActions(roots[0].m_id), kAllKeys);
    EXPECT_EQ(OwnActions(supports[0].m_id), kSupportKeys);

    // Without [Accounts], root has its initial password and says so; support is locked and says how to open it.
    ExpectSupportLocked({"malverosintak", "qivonrel"});
    // Exactly one warning for root; support's message is logged at INFO level, so no support
    // warning appears.
    EXPECT_EQ(CountLogFile("WARNING: The built-in account 'root' still has its initial password"), 1u);
    EXPECT_EQ(CountLogFile("WARNING: The built-in account 'support'"), 0u);
    EXPECT_EQ(CountLogFile("   INFO: The built-in account 'support' was created locked: nobody knows its password. "
                           "To open it, log in as root and set its password in Settings > User Rights."),
              1u);
    ExpectNoSecretsInLog({"qivonrel", "malverosintak"});
}

// Each case points the settings at a new file, so every connection creates and bootstraps a
// database and reads the [Accounts] values afresh.
TEST_F(AppDatabaseTest, AccountsPasswordsAreCodedAsTheLoginDialogCodesATypedOne)
{
    StartApplication();
    const struct {
        const char* name;
        std::string value;
        // What the user types into the login dialog to log in as root.
        std::wstring typed;
        bool refused;
    } cases[] = {
        {"empty: not given", "", L"qivonrel", false},
        {"UTF-8 Cyrillic", "\xD0\xA1\xD0\xB5\xD0\xBA\xD1\x80\xD0\xB5\xD1\x82-1", L"Секрет-1", false},
        {"code page 1251 Cyrillic", "\xD1\xE5\xEA\xF0\xE5\xF2-1", L"Секрет-1", false},
        {"a character outside code page 1251", "Pass-\xC4\x9F", L"qivonrel", true},
    };
    // Numbers the files case1.fdb, case2.fdb and so on, so no case reuses a database an earlier
    // case already bootstrapped.
    int database = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log keeps growing over all cases, so counts are taken first and later checks compare
        // increments.
        const std::size_t warnings = CountLogFile("WARNING: The built-in account 'root' still has its initial password");
        const std::size_t errors = CountLogFile("  ERROR: ");
        const std::filesystem::path file = ProgramFolder() / ("case" + std::to_string(++database) + ".fdb");
        WriteSettings("[MainDB]\nserver=\ndatabase=" + file.string() + "\n[Accounts]\nroot_password=" + c.value
                      + "\nsupport_password=" + c.value + "\n");
        // These files are not the program's own first database, so each one draws the missing-file
        // question, answered Yes.
        Hooks().ExpectBox(MissingFileQuestion(file), QMessageBox::Question, QMessageBox::Yes);
        ASSERT_TRUE(App().ConnectDatabase());
        std::string typed;
        // Turns the typed text into multibyte form before coding it, the way a typed password is
        // coded; a failed conversion stops the case.
        ASSERT_TRUE(CharacterSetConvertTool().UnicodeToMultiByte(c.typed, typed));
        EXPECT_EQ(PasswordCheck(App().GetRootUserId(), typed), 0);
        // When the typed password is the initial one, the configured value was not used, so root
        // keeps its initial password and its warning and support stays locked against both texts.
        const bool initial = c.typed == L"qivonrel";
        EXPECT_EQ(CountLogFile("WARNING: The built-in account 'root' still has its initial password"),
                  warnings + (initial ? 1 : 0));
        if (initial)
            ExpectSupportLocked({typed, c.value});
        else
            EXPECT_EQ(PasswordCheck(App().GetSupportUserId(), typed), 0);
        // A refused value draws two errors, one for each key, since both keys got the same value;
        // the second error is matched only by its key name.
        EXPECT_EQ(CountLogFile("  ERROR: "), errors + (c.refused ? 2 : 0));
        if (c.refused) {
            EXPECT_EQ(CountLogFile("  ERROR: The password of [Accounts] 'root_password' in settings.ini has a "
                                   "character that code page 1251 cannot hold; it is not used."),
                      1u);
            EXPECT_EQ(CountLogFile("[Accounts] 'support_password'"), 1u);
        }
    }
}

TEST_F(AppDatabaseTest, FirstLoginWithTheRunScriptsSettingsAndTheLockedSupportAccount)
{
    // The run script's first settings, written as on a machine without a terminal.
    std::filesystem::remove(ProgramFolder() / "settings.ini");
    // Runs the script's first-settings function with the script as $0 and the program folder as
    // $1; closing standard input leaves the script without anything to read.
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"$0\" && kelvaro_first_settings \"$1\""),
                                        QStringLiteral(KELVARO_SOURCE_DIR "/scripts/settings.sh"),
                                        QString::fromStdString(ProgramFolder().string())});
    bash.closeWriteChannel();
    ASSERT_TRUE(bash.waitForFinished(30000));
    ASSERT_EQ(0, bash.exitCode()) << bash.readAllStandardError().toStdString();
    std::string password;
    // The script writes a 16-character root password into [Accounts], which the settings reader
    // reports as Given.
    ASSERT_EQ(CKelvaroAppSettings().GetAccountPassword("root_password", password),
              CKelvaroAppSettings::AccountPassword::Given);
    EXPECT_EQ(password.size(), 16u);

    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    EXPECT_EQ(PasswordCheck(App().GetRootUserId(), password), 0);
    // With a given root password neither account draws a warning.
    EXPECT_EQ(CountLogFile("WARNING: The built-in account"), 0u);
    ExpectSupportLocked({password, "malverosintak", "qivonrel"});

    // Once the administrator has set its password, support logs in with it.
    ASSERT_TRUE(Db().SetUserPassword(App().GetSupportUserId(), Code("Opened-1")));
    EXPECT_EQ(PasswordCheck(App().GetSupportUserId(), "Opened-1"), 0);
    ExpectNoSecretsInLog({password});
}

TEST_F(AppDatabaseTest, AccountsSectionGivesTheInitialPasswordsAndSilencesTheWarnings)
{
    WriteSettings("[MainDB]\nserver=\ndatabase=" + DatabasePath().string()
                  + "\n[Accounts]\nroot_password=Lab-Root-2026\nsupport_password=Lab-Support\n");
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    EXPECT_EQ(PasswordCheck(App().GetRootUserId(), "Lab-Root-2026"), 0);
    EXPECT_EQ(PasswordCheck(App().GetSupportUserId(), "Lab-Support"), 0);
    EXPECT_EQ(CountLogFile("WARNING: The built-in account"), 0u);
    ExpectNoSecretsInLog({"Lab-Root-2026", "Lab-Support", "qivonrel", "malverosintak"});
}

// Tampers with the connected database, then reconnects to see which parts bootstrap repairs and
// which it leaves alone.
TEST_F(AppDatabaseTest, ReconnectionKeepsPasswordsRestoresRightsActionsAndIgnoresASecondRoot)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    const std::int32_t rootId = App().GetRootUserId();
    const std::int32_t battery = App().FindActionDescr(L"BATTERY").m_id;
    const std::int32_t label = App().FindActionDescr(L"LABEL").m_id;

    // A changed password, a denied right, a deleted action with its privileges removed first, and
    // a second user also named root.
    ASSERT_TRUE(Db().SetUserPassword(rootId, Code("changed")));
    ASSERT_TRUE(Db().DenyAction(rootId, label));
    ASSERT_TRUE(Db().ExecuteSql(L"delete from PRIVILEGIES where ACTIONID = " + std::to_wstring(battery), true));
    ASSERT_TRUE(Db().ExecuteSql(L"delete from ACTIONS where NAME = 'BATTERY'", true));
    const std::int32_t secondRoot = Db().AddUser(CDBUserDescr(L"root"), Code("other"));
    ASSERT_NE(secondRoot, 0);

    // Reconnecting keeps the recorded root id and its changed password, but gives root every
    // action again, LABEL included.
    ASSERT_TRUE(App().ConnectDatabase());
    EXPECT_EQ(App().GetRootUserId(), rootId);
    EXPECT_EQ(PasswordCheck(rootId, "changed"), 0);
    EXPECT_EQ(OwnActions(rootId), kAllKeys);
    // The second root holds only LOGOUT, which needs no grant: it is not taken for the built-in
    // account.
    EXPECT_EQ(OwnActions(secondRoot), (std::set<std::wstring>{L"LOGOUT"}));

    const CDBActionDescr inserted = App().FindActionDescr(L"BATTERY");
    EXPECT_NE(inserted.m_id, 0);
    EXPECT_EQ(inserted.m_text, L"Battery replacement");
    CDBActionDescrList stored;
    ASSERT_TRUE(Db().GetActions(stored));
    const auto row = std::find_if(stored.begin(), stored.end(),
                                  [](const CDBActionDescr& action) { return action.m_name == L"BATTERY"; });
    ASSERT_NE(row, stored.end());
    // The reinserted row stores the name as its text and the authorized flag, as on a new
    // database; the description lives only in the catalogue.
    EXPECT_EQ(row->m_text, L"BATTERY");
    EXPECT_EQ(row->m_autorized, 1);
    // Once for the new database, once for the emptied table.
    EXPECT_EQ(CountLogFile("   INFO: Add to database a user action, which is subject to authorization: BATTERY "
                           "(Battery replacement)..."),
              2u);
    // The id line is matched with this insert's id, so only the second insert counts.
    EXPECT_EQ(CountLogFile("   INFO:  > successfully, new action id: " + std::to_string(inserted.m_id) + "."), 1u);
    // Only the default code draws a warning: root's was changed; support was made locked.
    EXPECT_EQ(CountLogFile("The built-in account 'root'"), 1u);
    // Only root's default code draws a warning: its code was changed, so the one line is the first
    // start's, and support was created locked.
    EXPECT_EQ(CountLogFile("WARNING: The built-in account 'support'"), 0u);

    // A recorded id whose row is gone is recorded anew: the remaining "root" now.
    ASSERT_TRUE(Db().ExecuteSql(L"delete from PRIVILEGIES where USERID = " + std::to_wstring(rootId), true));
    // Privileges go first, then the user row, so the recorded ROOT_USER_ID now names a missing
    // user.
    ASSERT_TRUE(Db().DeleteUser(rootId));
    ASSERT_TRUE(App().ConnectDatabase());
    // The next connection falls back to the remaining user named root, records its id and gives it
    // every action.
    EXPECT_EQ(App().GetRootUserId(), secondRoot);
    EXPECT_EQ(Option(L"ROOT_USER_ID"), std::to_wstring(secondRoot));
    EXPECT_EQ(OwnActions(secondRoot), kAllKeys);
}

// Reproduces a mistyped database path that silently got a new, empty database, as if every archive were gone:
// only the program's own first database is made without asking. Any other missing file is named in a box, and
// nothing is made unless the user chooses so; the other choice opens Settings > Database once start-up has
// returned. Both go to the program log.
TEST_F(AppDatabaseTest, MissingDatabaseFileIsMadeWithoutAskingOnlyAsTheProgramsOwnFirstDatabase)
{
    // The fixture's own database, which may be made without a question on a first start, and a
    // second name in the same folder, which may not.
    const std::filesystem::path own = DatabasePath();
    const std::filesystem::path mistyped = ProgramFolder() / "Mistyped.fdb";
    // The program folder by another way, as a settings file written through a link names it.
    const std::filesystem::path link = ProgramFolder().string() + "-link";
    // A second path to the same folder, to check that the own-database rule still holds when the
    // settings name the folder through a link.
    std::filesystem::create_directory_symlink(ProgramFolder(), link);
    const std::filesystem::path ownThroughLink = link / own.filename();
    // Cases run in order and each one removes its database file first; a first start is modelled
    // by removing the Log folder before the case.
    const struct {
        const char* name;
        bool firstStart;
        std::filesystem::path database;
        // NoButton: no question.
        QMessageBox::StandardButton answer;
        // After No: the database chosen in Settings > Database, empty when it is cancelled.
        std::filesystem::path changedTo;
        bool made;
        bool connected;
    } cases[] = {
        {"the program's own file on the first start", true, own, QMessageBox::NoButton, {}, true, true},
        {"the program's own file through a link on the first start", true, ownThroughLink, QMessageBox::NoButton, {},
         true, true},
        {"another file on the first start, created", true, mistyped, QMessageBox::Yes, {}, true, true},
        {"another file, the connection changed to the program's own", false, mistyped, QMessageBox::No, own, false,
         true},
        {"the program's own file on a later start, created", false, own, QMessageBox::Yes, {}, true, true},
        {"the program's own file on a later start, Settings > Database cancelled", false, own, QMessageBox::No, {},
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstStart)
            std::filesystem::remove_all(ProgramFolder() / "Log");
        std::filesystem::remove(c.database);
        WriteSettings("[MainDB]\nserver=\ndatabase=" + c.database.string() + "\n");
        const std::string path = c.database.string();
        // Counts from before the start are kept so every check below compares the increase made by
        // this case alone.
        const auto count = [this](const std::string& line) { return CountLogFile(line); };
        const std::size_t asked = count("WARNING: The database file '" + path + "' does not exist; the user is asked "
                                        "whether to create a new, empty database there.");
        const std::size_t created = count("   INFO: The user chose to create a new, empty database '" + path + "'.");
        const std::size_t changed =
            count("   INFO: The user chose to change the connection; no database was created at '" + path + "'.");
        const std::size_t made = count("   INFO: A new, empty database '" + path + "' was created.");
        const std::size_t failures = count("Can not connect to the database");

        // A box is expected only for cases that answer it; NoButton cases must start without any
        // question.
        if (c.answer != QMessageBox::NoButton)
            Hooks().ExpectBox(MissingFileQuestion(c.database), QMessageBox::Question, c.answer);
        if (c.answer == QMessageBox::No) {
            // With no changedTo the handler clicks button 2 without editing; otherwise it writes
            // the new path into the database edit and clicks button 1.
            Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&c](QDialog& dialog) {
                if (c.changedTo.empty()) {
                    FindByNumber<QPushButton>(dialog, 2)->click();
                    return;
                }
                FindByNumber<QLineEdit>(dialog, CDialogDBSettings::kDatabaseEdit)
                    ->setText(QString::fromStdString(c.changedTo.string()));
                FindByNumber<QPushButton>(dialog, 1)->click();
            });
        }
        // An unchanged dialog count after StartApplication shows that Settings > Database did not
        // open during start-up; processEvents then runs the queued work in which it opens, and
        // VerifyAllUsed checks that every expected box and dialog was used.
        const int dialogs = Hooks().DialogCount();
        StartApplication();
        EXPECT_EQ(Hooks().DialogCount(), dialogs) << "Settings > Database opened inside start-up";
        QCoreApplication::processEvents();
        Hooks().VerifyAllUsed();

        // The file exists only where it was made: the own first database, or after the answer Yes.
        EXPECT_EQ(std::filesystem::exists(c.database), c.made);
        EXPECT_EQ(App().IsConnected(), c.connected);
        const bool box = c.answer != QMessageBox::NoButton;
        EXPECT_EQ(count("WARNING: The database file '" + path + "' does not exist"), asked + (box ? 1 : 0));
        EXPECT_EQ(count("   INFO: The user chose to create a new, empty database '" + path + "'."),
                  created + (c.answer == QMessageBox::Yes ? 1 : 0));
        EXPECT_EQ(count("   INFO: The user chose to change the connection; no database was created at '" + path
                        + "'."),
                  changed + (c.answer == QMessageBox::No ? 1 : 0));
        EXPECT_EQ(count("   INFO: A new, empty database '" + path + "' was created."), made + (c.made ? 1 : 0));
        // A choice is no failure.
        EXPECT_EQ(count("Can not connect to the database"), failures);
        // After a changed connection the application reports the chosen file as its database.
        if (!c.changedTo.empty()) {
            EXPECT_EQ(App().GetDatabaseName(), c.changedTo.string());
        }
        // Each case stops the application so the next one starts from its own settings.
        StopApplication();
    }
    std::filesystem::remove(link);
}

// A bare file name is taken as lying in the program folder, and the question names the full path
// there.
TEST_F(AppDatabaseTest, RelativeEmbeddedPathLiesInTheProgramFolder)
{
    WriteSettings("[MainDB]\nserver=\ndatabase=Data.fdb\n");
    // Not the program's own first database: made when the user chooses so.
    Hooks().ExpectBox(MissingFileQuestion(ProgramFolder() / "Data.fdb"), QMessageBox::Question, QMessageBox::Yes);
    StartApplication();
    EXPECT_TRUE(App().IsConnected());
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "Data.fdb"));
}

// The executable as a second program on a program folder of its own whose settings name `database`; ended when
// the object goes.
class CSecondProgram
{
public:
    // Gives the second program its own folder with the ConfDB resources under Update, a copy of
    // the executable and a settings file naming the database, then starts it on the offscreen
    // platform so it needs no display.
    CSecondProgram(const std::filesystem::path& folder, const std::filesystem::path& database) : m_folder(folder)
    {
        std::filesystem::create_directories(folder / "Update");
        std::filesystem::copy(KELVARO_SOURCE_DIR "/resources/ConfDB", folder / "Update" / "ConfDB",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(KELVARO_EXECUTABLE, folder / "Kelvaro");
        std::ofstream(folder / "settings.ini", std::ios::binary)
            << "[MainDB]\nserver=\ndatabase=" << database.string() << "\n";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromStdString((folder / "Kelvaro").string()), {});
    }
    ~CSecondProgram()
    {
        // Asks the process to end, waits up to a minute, then kills it.
        m_process.terminate();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }
    CSecondProgram(const CSecondProgram&) = delete;
    CSecondProgram& operator=(const CSecondProgram&) = delete;

    // Waits until its program log says it has connected; false when it ended or did not in time.
    bool WaitUntilConnected()
    {
        // Polls the second program's log every 50 ms for up to 120 s and gives up at once if the
        // process has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_process.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
            std::ifstream log(m_folder / "Log" / "Kelvaro.log", std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
            if (text.find("has been successfully established") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::filesystem::path m_folder;
    QProcess m_process;
};

TEST_F(AppDatabaseTest, UnreachableDatabaseBoxesNameTheReasonAndWhereToChangeIt)
{
    // No server listens on this port, so the connection is refused there.
    const std::string port = std::to_string(FreePort());
    const std::string missing = (ProgramFolder() / "missing" / "none.fdb").string();
    const std::string database = DatabasePath().string();
    const std::string limited = (ProgramFolder() / "Limited.fdb").string();
    const struct {
        const char* name;
        std::string server;
        std::string database;
        std::string reason;
        bool secondProgram;
        // The process's file-size limit in bytes while it starts; 0: none.
        rlim_t fileSizeLimit;
    } cases[] = {
        {"a port nobody listens on", "127.0.0.1/" + port, "LoggersDB",
         "The database server 127.0.0.1 does not answer on port " + port + ".", false, 0},
        {"a missing file", "", missing, "The database file '" + missing + "' was not found.", false, 0},
        {"a file another program has open", "", database,
         "The database file '" + database + "' is in use by another program.", true, 0},
        // Reproduces the embedded engine dying of SIGBUS under "ulimit -f 1": it is not called, nothing is asked.
        {"a file-size limit too small for the engine's own files", "", limited,
         "The database engine cannot write its files: this program may write files of at most 524288 bytes (the "
         "file-size limit, ulimit -f). Start Kelvaro without that limit.",
         false, 512 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the second program only for this case: it is destroyed at the end of the
        // iteration, after StopApplication.
        std::unique_ptr<CSecondProgram> second;
        if (c.secondProgram) {
            // The other program's settings name a file outside its program folder, which it would ask about.
            std::string error;
            // The shared file has to exist before the other program starts, so that it connects
            // without a question, which would keep it waiting.
            ASSERT_NE(EnsureDatabaseFile("", database, "SYSDBA", "pondlarix", error), DatabaseFileState::Failed)
                << error;
            second = std::make_unique<CSecondProgram>(ProgramFolder() / "second", DatabasePath());
            ASSERT_TRUE(second->WaitUntilConnected());
        }
        WriteSettings("[MainDB]\nserver=" + c.server + "\ndatabase=" + c.database + "\n");
        // The box joins server:database, the reason and the hint on where to change the
        // connection; ExpectBox is given it with the Critical icon.
        const std::string text = "Can not connect to the database [" + c.server + ":" + c.database + "]\n" + c.reason
                                 + "\nThe connection is set in Settings > Database.";
        Hooks().ExpectBox(QString::fromStdString(text), QMessageBox::Critical);
        {
            // The file-size limit lives only around StartApplication and is lifted at the closing
            // brace, before the checks and StopApplication.
            std::optional<CScopedFileSizeLimit> limit;
            if (c.fileSizeLimit != 0)
                limit.emplace(c.fileSizeLimit);
            StartApplication();
        }
        Hooks().VerifyAllUsed();
        EXPECT_FALSE(App().IsConnected());
        // Without a connection the last state shown is "disconnected" and neither catalogue has
        // anything in it.
        EXPECT_EQ(StatusView().States().back(), L"disconnected");
        EXPECT_TRUE(App().GetActions().IsEmpty());
        EXPECT_TRUE(App().GetReservedActions().IsEmpty());
        // Each reason is logged exactly once, with one error line naming the server and database.
        EXPECT_EQ(CountLogFile("  ERROR: Can not connect to the database [" + c.server + ":" + c.database + "]"), 1u);
        EXPECT_EQ(CountLogFile(c.reason), 1u);
        StopApplication();
    }
    // The file in use was neither taken for a missing one nor touched.
    EXPECT_EQ(CountLogFile("Cannot create the database file '" + database), 0u);
    // The file in use draws one "cannot be opened" error and no attempt to create it.
    EXPECT_EQ(CountLogFile("  ERROR: The database file '" + database + "' cannot be opened: "), 1u);
    EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
    // The engine was not called under the limit, so the limited file was never made.
    EXPECT_FALSE(std::filesystem::exists(limited));
}

}
