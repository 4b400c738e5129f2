// The application object's connection, bootstrap and built-in accounts, on the embedded engine.
#include "testing/appfixture/CApplicationFixture.h"

#include "foundation/MD5Tool.h"

#include <QDialog>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

std::wstring Code(const std::string& password)
{
    // The hex digest is ASCII, so widening it character by character is exact; the tests hand
    // passwords to the database in this coded form.
    const std::string hex = MD5Tool::Create()->GetHexDigest(password);
    return std::wstring(hex.begin(), hex.end());
}

// A loopback port on which nothing listens.
int FreePort()
{
    // address.sin_port is zero from the value initialisation, so bind lets the system pick a free
    // port; getsockname reads that port back, and closing the socket leaves nothing listening on
    // it.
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

// The eleven action names the bootstrap stores in the database.
const std::set<std::wstring> kAllKeys = {L"DB_CONFIG", L"USER_CONFIG", L"LOGIN", L"LOGOUT", L"USER_LOG_BROWSE",
                                         L"FACTORY", L"LABEL", L"ARCH_PERIOD", L"LOGGER_CONFIG", L"BATTERY",
                                         L"ATTESTAT_INFO"};
// The support account's grants, with LOGOUT, which needs none.
const std::set<std::wstring> kSupportKeys = {L"LOGIN", L"LOGOUT", L"FACTORY", L"LOGGER_CONFIG", L"ARCH_PERIOD",
                                             L"LABEL", L"BATTERY", L"ATTESTAT_INFO"};

class AppDatabaseTest : public CApplicationFixture
{
protected:
    CdbLoggers& Db() { return *App().GetDatabase(); }

    std::set<std::wstring> OwnActions(std::int32_t userId)
    {
        CDBActionDescrList actions;
        // The names go into a set, so the order in which the database lists them does not matter.
        EXPECT_TRUE(Db().GetAllowedActions(userId, actions, true));
        std::set<std::wstring> names;
        for (const CDBActionDescr& action : actions)
            names.insert(action.m_name);
        return names;
    }

    int PasswordCheck(std::int32_t userId, const std::string& password)
    {
        CDBUserDescr user;
        user.m_id = userId;
        // Starts at -1, so a call that never writes the result cannot pass for the 0 the tests
        // expect for a matching password.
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

    std::vector<CDBUserDescr> UsersNamed(const std::wstring& name)
    {
        CDBUserDescrList users;
        EXPECT_TRUE(Db().GetUsers(users));
        std::vector<CDBUserDescr> named;
        for (const CDBUserDescr& user : users) {
            // An exact comparison of full names; every duplicate is returned, so the tests can
            // require exactly one account of each name.
            if (user.GetFullName() == name)
                named.push_back(user);
        }
        return named;
    }

    // No line of the program log holds a password or the code of one.
    void ExpectNoSecretsInLog(const std::vector<std::string>& passwords)
    {
        for (const std::string& password : passwords) {
            const std::wstring code = Code(password);
            // Each password is looked for both as typed and as its hex code.
            EXPECT_EQ(CountLogFile(password), 0u) << password;
            EXPECT_EQ(CountLogFile(std::string(code.begin(), code.end())), 0u) << password;
        }
    }
};

TEST_F(AppDatabaseTest, NewEmbeddedDatabaseIsCreatedAndBootstrapped)
{
    // The database must not exist yet, so the run below has to create it.
    ASSERT_FALSE(std::filesystem::exists(DatabasePath()));
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    EXPECT_TRUE(std::filesystem::exists(DatabasePath()));

    CDBActionDescrList stored;
    ASSERT_TRUE(Db().GetActions(stored));
    std::set<std::wstring> keys;
    for (const CDBActionDescr& action : stored) {
        EXPECT_EQ(action.m_text, action.m_name);
        // LOGOUT is the only action stored without the need for authorization.
        EXPECT_EQ(action.m_autorized, action.m_name == L"LOGOUT" ? 0 : 1) << action.m_name;
        keys.insert(action.m_name);
    }
    EXPECT_EQ(keys, kAllKeys);

    // The catalogue carries the descriptions; FACTORY is reserved.
    EXPECT_EQ(App().GetActions().GetCount(), 10u);
    EXPECT_EQ(App().FindActionDescr(L"LOGIN").m_text, L"User login");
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
    // The ids are recorded as options in decimal text.
    EXPECT_EQ(Option(L"ROOT_USER_ID"), std::to_wstring(roots[0].m_id));
    EXPECT_EQ(Option(L"SUPPORT_USER_ID"), std::to_wstring(supports[0].m_id));
    EXPECT_EQ(PasswordCheck(roots[0].m_id, "qivonrel"), 0);
    EXPECT_EQ(PasswordCheck(supports[0].m_id, "malverosintak"), 0);
    EXPECT_EQ(OwnActions(roots[0].m_id), kAllKeys);
    // Support lacks DB_CONFIG, USER_CONFIG and USER_LOG_BROWSE.
    EXPECT_EQ(OwnActions(supports[0].m_id), kSupportKeys);

    // One warning each on the first start.
    EXPECT_EQ(CountLogFile("WARNING: The built-in account 'root' still has its initial password"), 1u);
    EXPECT_EQ(CountLogFile("WARNING: The built-in account 'support' still has its initial password"), 1u);
    ExpectNoSecretsInLog({"qivonrel", "malverosintak"});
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
    // The default passwords are checked as well, since none of them may reach the log even when
    // they are not in use.
    ExpectNoSecretsInLog({"Lab-Root-2026", "Lab-Support", "qivonrel", "malverosintak"});
}

TEST_F(AppDatabaseTest, ReconnectionKeepsPasswordsRestoresRightsActionsAndIgnoresASecondRoot)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    const std::int32_t rootId = App().GetRootUserId();
    const std::int32_t battery = App().FindActionDescr(L"BATTERY").m_id;
    const std::int32_t label = App().FindActionDescr(L"LABEL").m_id;

    // The changes below simulate a database altered between connections: a new code for root, a
    // denied grant, a deleted action and a second account named root.
    ASSERT_TRUE(Db().SetUserPassword(rootId, Code("changed")));
    ASSERT_TRUE(Db().DenyAction(rootId, label));
    // Privileges are deleted before the action, so no PRIVILEGIES row is left with the deleted
    // ACTIONID.
    ASSERT_TRUE(Db().ExecuteSql(L"delete from PRIVILEGIES where ACTIONID = " + std::to_wstring(battery), true));
    ASSERT_TRUE(Db().ExecuteSql(L"delete from ACTIONS where NAME = 'BATTERY'", true));
    const std::int32_t secondRoot = Db().AddUser(CDBUserDescr(L"root"), Code("other"));
    ASSERT_NE(secondRoot, 0);

    ASSERT_TRUE(App().ConnectDatabase());
    // The recorded id is kept; the second account named root is not taken up while the first still
    // exists.
    EXPECT_EQ(App().GetRootUserId(), rootId);
    EXPECT_EQ(PasswordCheck(rootId, "changed"), 0);
    EXPECT_EQ(OwnActions(rootId), kAllKeys);
    // The second root gets no grants; LOGOUT shows up only because it needs none.
    EXPECT_EQ(OwnActions(secondRoot), (std::set<std::wstring>{L"LOGOUT"}));

    const CDBActionDescr inserted = App().FindActionDescr(L"BATTERY");
    EXPECT_NE(inserted.m_id, 0);
    EXPECT_EQ(inserted.m_text, L"Battery replacement");
    CDBActionDescrList stored;
    ASSERT_TRUE(Db().GetActions(stored));
    const auto row = std::find_if(stored.begin(), stored.end(),
                                  [](const CDBActionDescr& action) { return action.m_name == L"BATTERY"; });
    ASSERT_NE(row, stored.end());
    // The stored row keeps the name as its text; the description comes from the catalogue.
    EXPECT_EQ(row->m_text, L"BATTERY");
    EXPECT_EQ(row->m_autorized, 1);
    // Once for the new database, once for the emptied table.
    EXPECT_EQ(CountLogFile("   INFO: Add to database a user action, which is subject to authorization: BATTERY "
                           "(Battery replacement)..."),
              2u);
    EXPECT_EQ(CountLogFile("   INFO:  > successfully, new action id: " + std::to_string(inserted.m_id) + "."), 1u);
    // Only the default code draws a warning: root's was changed.
    EXPECT_EQ(CountLogFile("The built-in account 'root'"), 1u);
    // Root's code changed after the first connection, so its warning stays at one; support's
    // default code draws one warning on each of the two connections.
    EXPECT_EQ(CountLogFile("The built-in account 'support'"), 2u);

    // A recorded id whose row is gone is recorded anew: the remaining "root" now.
    ASSERT_TRUE(Db().ExecuteSql(L"delete from PRIVILEGIES where USERID = " + std::to_wstring(rootId), true));
    ASSERT_TRUE(Db().DeleteUser(rootId));
    ASSERT_TRUE(App().ConnectDatabase());
    // The reconnection finds the remaining account by name, records its id and grants it every
    // action.
    EXPECT_EQ(App().GetRootUserId(), secondRoot);
    EXPECT_EQ(Option(L"ROOT_USER_ID"), std::to_wstring(secondRoot));
    EXPECT_EQ(OwnActions(secondRoot), kAllKeys);
}

TEST_F(AppDatabaseTest, RelativeEmbeddedPathLiesInTheProgramFolder)
{
    WriteSettings("[MainDB]\nserver=\ndatabase=Data.fdb\n");
    StartApplication();
    EXPECT_TRUE(App().IsConnected());
    // A relative database path resolves against the program folder, not the working directory.
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "Data.fdb"));
}

TEST_F(AppDatabaseTest, UnreachableServerGivesOneErrorBoxAndTheDisconnectedState)
{
    // The server text has the same host/port form as the settings, and the box and log quote it
    // whole before ":LoggersDB".
    const std::string server = "127.0.0.1/" + std::to_string(FreePort());
    WriteSettings("[MainDB]\nserver=" + server + "\n");
    Hooks().ExpectBox(
        QStringLiteral("Can not connect to the database [%1:LoggersDB]").arg(QString::fromStdString(server)),
        QMessageBox::Critical);
    StartApplication();
    EXPECT_FALSE(App().IsConnected());
    // The last state shown, with log lines left out.
    EXPECT_EQ(StatusView().States().back(), L"disconnected");
    // Without a connection neither catalogue is filled.
    EXPECT_TRUE(App().GetActions().IsEmpty());
    EXPECT_TRUE(App().GetReservedActions().IsEmpty());
    EXPECT_EQ(CountLogFile("  ERROR: Can not connect to the database [" + server + ":LoggersDB]"), 1u);
}

}
