// Login, logout, the rights check, user events, the computer's HOST row and the database-error reporter.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CDialogOpeners.h"
#include "database/CoFBC.h"
#include "foundation/MD5Tool.h"
#include "foundation/ResourceStrings.h"
#include "testing/language/ScopedLanguage.h"

#include <QDialog>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// A computer with a fixed name and one interface, whose address a test may change or take away.
class CFixedSysInfo : public CTkSysInfoProvider
{
public:
    QString name = QStringLiteral("bench-7");
    std::optional<QString> address = QStringLiteral("10.0.0.5");

    std::optional<QString> HostName() const override { return name; }
    std::optional<std::vector<TkInterfaceAddress>> InterfaceAddresses() const override
    {
        if (!address)
            return std::nullopt;
        return std::vector<TkInterfaceAddress>{{QStringLiteral("eth0"), *address, true, false}};
    }
    std::optional<QStringList> ResolveHost(const QString&) const override { return std::nullopt; }
};

class AppRightsTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        App().SetSysInfo(CTkSysInfo(m_sysInfo));
    }

    CdbLoggers& Db() { return *App().GetDatabase(); }

    // A user with the rights of the named actions.
    std::int32_t AddUser(const std::wstring& name, std::initializer_list<const wchar_t*> rights)
    {
        const std::int32_t id = Db().AddUser(CDBUserDescr(name), L"code");
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(Db().AllowAction(id, App().FindActionDescr(key).m_id));
        return id;
    }

    // The login dialog answers with the user of that name; counts its runs.
    void AnswerLoginWith(const std::wstring& name)
    {
        CDBUserDescrList users;
        Db().GetUsers(users);
        CDBUserDescr user;
        for (const CDBUserDescr& candidate : users) {
            if (candidate.GetFullName() == name)
                user = candidate;
        }
        CDialogOpeners::Install(ShellDialog::Login, [this, user](const DialogRequest& request) {
            ++m_loginRuns;
            *request.user = user;
            return int(QDialog::Accepted);
        });
    }

    // The events written, as "<action key>:<text>" in time order.
    std::vector<std::wstring> Events()
    {
        std::map<std::int32_t, std::wstring> names;
        for (const CDBActionDescrList* list : {&App().GetActions(), &App().GetReservedActions()}) {
            for (const CDBActionDescr& action : *list)
                names[action.m_id] = action.m_name;
        }
        CDBRowList<CDBEventRecord> events;
        EXPECT_TRUE(Db().GetEvents(0, 4'000'000'000LL, events));
        std::vector<std::wstring> written;
        for (const CDBEventRecord& event : events)
            written.push_back(names[event.m_actionId] + L":" + event.m_text);
        return written;
    }

    std::vector<CDBHostDescr> Hosts()
    {
        CDBRowList<CDBHostDescr> hosts;
        EXPECT_TRUE(Db().GetHosts(hosts));
        return {hosts.begin(), hosts.end()};
    }

    std::shared_ptr<CFixedSysInfo> m_sysInfo = std::make_shared<CFixedSysInfo>();
    int m_loginRuns = 0;
};

TEST_F(AppRightsTest, UserWithoutTheLoginRightIsRefusedAndStaysLoggedOut)
{
    AddUser(L"Koval Ivan", {L"LABEL"});
    AnswerLoginWith(L"Koval Ivan");
    Hooks().ExpectBox(QStringLiteral("You are not authorized to perform the action: User login."),
                      QMessageBox::Information);
    App().OnUserLogin();
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(CountLogFile("User login:"), 0u);
}

TEST_F(AppRightsTest, LoginWritesItsEventLogLineAndStatus)
{
    AddUser(L"Koval Ivan Petrovych", {L"LOGIN"});
    AnswerLoginWith(L"Koval Ivan Petrovych");
    EXPECT_TRUE(App().OnUpdateUserLogin());
    App().OnUserLogin();
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_FALSE(App().OnUpdateUserLogin());
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:"}));
    EXPECT_EQ(CountLogFile("   INFO: User login: Koval Ivan Petrovych"), 1u);
    EXPECT_EQ(StatusView().States().back(), L"login:Koval Ivan Petrovych");

    App().OnUserLogout();
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:", L"LOGOUT:"}));
    EXPECT_EQ(StatusView().States().back(), L"login:-");
}

TEST_F(AppRightsTest, ProtectedCommandWithoutLoginAsksForOneAndIsNotCarriedOut)
{
    AnswerLoginWith(L"root");
    Hooks().ExpectBox(QStringLiteral("You must login to perform this action."), QMessageBox::Information);
    EXPECT_FALSE(App().IsActionAllowed(L"LABEL", false));
    EXPECT_EQ(m_loginRuns, 1);
    EXPECT_NE(App().GetCurrentUser(), nullptr);
    // Now logged in, the repeated command goes through.
    EXPECT_TRUE(App().IsActionAllowed(L"LABEL", false));
}

TEST_F(AppRightsTest, SilentChecksShowNothing)
{
    AnswerLoginWith(L"root");
    EXPECT_FALSE(App().IsActionAllowed(L"FACTORY", true));
    EXPECT_EQ(m_loginRuns, 0);

    AddUser(L"Shevchenko", {L"LOGIN"});
    ASSERT_TRUE(LogInAs(L"Shevchenko"));
    EXPECT_FALSE(App().IsActionAllowed(L"FACTORY", true));
    EXPECT_TRUE(App().IsActionAllowed(L"LOGOUT", true));
}

TEST_F(AppRightsTest, RefusalNamesTheActionAndAGroupGrantAllows)
{
    const std::int32_t user = AddUser(L"Shevchenko", {L"LOGIN"});
    ASSERT_TRUE(LogInAs(L"Shevchenko"));
    Hooks().ExpectBox(QStringLiteral("You are not authorized to perform the action: Change label."),
                      QMessageBox::Information);
    EXPECT_FALSE(App().IsActionAllowed(L"LABEL", false));

    const std::int32_t group = Db().AddGroup(CDBGroupDescr(0, L"Lab"));
    ASSERT_NE(group, 0);
    ASSERT_TRUE(Db().AddUserToGroup(user, group));
    ASSERT_TRUE(Db().AllowGroupAction(group, App().FindActionDescr(L"LABEL").m_id));
    EXPECT_TRUE(App().IsActionAllowed(L"LABEL", false));
}

TEST_F(AppRightsTest, RightsCheckOnALostConnectionIsMadeAgainOnceTheReporterHasReconnected)
{
    ASSERT_TRUE(LogInAs(L"root"));
    StatusView().Clear();
    Db().GetConnection().Close();
    EXPECT_TRUE(App().IsActionAllowed(L"LABEL", false));
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    // The indicator follows the connection closed and attached anew, then the reporter says it is connected.
    EXPECT_EQ(StatusView().States(),
              (std::vector<std::wstring>{L"disconnected", L"connected", L"connected", L"ready"}));
    EXPECT_TRUE(App().IsConnected());
}

// Reproduces a command that did nothing at all when its rights could not be read: the box says so, and no refusal
// box blames the user's rights. The owner alters the table while the program's fresh connection holds no statement
// on it.
TEST_F(AppRightsTest, RightsCheckTheDatabaseCannotAnswerSaysSoInABox)
{
    ASSERT_TRUE(LogInAs(L"root"));
    ASSERT_TRUE(App().ConnectDatabase());
    {
        CoFBC owner;
        owner.Init("", DatabasePath().string(), "SYSDBA", "pondlarix");
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(owner.Execute(L"alter table ACTIONS drop AUTORIZED", true));
    }
    EXPECT_FALSE(App().IsActionAllowed(L"LABEL", true));
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(46618, App().FindActionDescr(L"LABEL").m_text)),
                      QMessageBox::Warning);
    EXPECT_FALSE(App().IsActionAllowed(L"LABEL", false));
}

TEST_F(AppRightsTest, FactoryEventIsWrittenFromTheReservedList)
{
    ASSERT_TRUE(LogInAs(L"root"));
    App().LogUserEvent(L"FACTORY", L"serial number 1234 written");
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:", L"FACTORY:serial number 1234 written"}));
}

TEST_F(AppRightsTest, HostRowIsMadeOnceAndAnewForAChangedAddress)
{
    ASSERT_TRUE(LogInAs(L"root"));
    App().LogUserEvent(L"LABEL", L"first");
    App().LogUserEvent(L"LABEL", L"second");
    std::vector<CDBHostDescr> hosts = Hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].m_text, L"bench-7");
    EXPECT_EQ(hosts[0].m_ip, L"10.0.0.5");

    // A new connection looks the computer up again.
    m_sysInfo->address = QStringLiteral("10.0.0.6");
    ASSERT_TRUE(App().ConnectDatabase());
    App().LogUserEvent(L"LABEL", L"third");
    hosts = Hosts();
    ASSERT_EQ(hosts.size(), 2u);

    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(Db().GetEvents(0, 4'000'000'000LL, events));
    std::vector<std::int32_t> hostIds;
    for (const CDBEventRecord& event : events)
        hostIds.push_back(event.m_hostId);
    ASSERT_EQ(hostIds.size(), 4u);
    EXPECT_EQ(hostIds[0], hostIds[1]);
    EXPECT_EQ(hostIds[1], hostIds[2]);
    EXPECT_NE(hostIds[2], hostIds[3]);
}

TEST_F(AppRightsTest, ComputerWithoutAnAddressStillGetsItsEvents)
{
    m_sysInfo->address.reset();
    ASSERT_TRUE(LogInAs(L"root"));
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:"}));
    const std::vector<CDBHostDescr> hosts = Hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].m_text, L"bench-7");
    EXPECT_EQ(hosts[0].m_ip, L"");
    EXPECT_EQ(CountLogFile("WARNING: The address of this computer cannot be read"), 1u);
}

TEST_F(AppRightsTest, EmptiedActionListsAreRebuiltForAnEvent)
{
    ASSERT_TRUE(LogInAs(L"root"));
    // A language change while the database is unreachable leaves both lists empty.
    Db().GetConnection().Close();
    EXPECT_FALSE(App().BuildActionCatalogue());
    EXPECT_TRUE(App().GetActions().IsEmpty());
    ASSERT_TRUE(Db().GetConnection().IsConnected(true));

    App().LogUserEvent(L"LABEL", L"after the language change");
    EXPECT_FALSE(App().GetActions().IsEmpty());
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:", L"LABEL:after the language change"}));
}

TEST_F(AppRightsTest, EventsThatCannotBeWrittenSayWhy)
{
    App().LogUserEvent(L"LABEL", L"nobody");
    EXPECT_EQ(CountLogFile("WARNING: User event 'LABEL' not written: nobody is logged in."), 1u);

    ASSERT_TRUE(LogInAs(L"root"));
    App().LogUserEvent(L"NO_SUCH_ACTION", L"");
    EXPECT_EQ(CountLogFile("WARNING: User event 'NO_SUCH_ACTION' not written: the action is unknown."), 1u);

    // An insert the database refuses: an error line naming the key and the reporter, no box. The owner alters the
    // table while the program's fresh connection holds no statement on it.
    ASSERT_TRUE(App().ConnectDatabase());
    {
        CoFBC owner;
        owner.Init("", DatabasePath().string(), "SYSDBA", "pondlarix");
        ASSERT_TRUE(owner.Open());
        ASSERT_TRUE(
            owner.Execute(L"alter table EVENTLOG add constraint CHK_TEST_NO_EVENTS check (ACTION_ID < 0)", true));
    }
    Hooks().ExpectBox(QStringLiteral("User event 'Change label' not written: the database refused it."),
                      QMessageBox::Warning);
    App().LogUserEvent(L"LABEL", L"refused");
    EXPECT_EQ(CountLogFile("  ERROR: User event 'Change label' not written: the database refused it."), 1u);
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:"}));
}

// Reproduces a user event lost without a word when an earlier call had lost the connection: the write met no
// database, so once the reporter has reconnected it is made there, once.
TEST_F(AppRightsTest, EventOnAConnectionAnEarlierCallLostIsWrittenOnceTheReporterHasReconnected)
{
    ASSERT_TRUE(LogInAs(L"root"));
    Db().GetConnection().Close();
    App().LogUserEvent(L"LABEL", L"after the loss");
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_EQ(CountLogFile("not written"), 0u);
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:", L"LABEL:after the loss"}));
}

// Reproduces a user event only logged, as of an unknown action, when the action catalogue that a language change
// emptied while the database could not be reached could not be read anew: it is told in a box with its reason, as
// every event not written is, and every such box names the action as the user event log shows it, in the user's
// language. The logout's box comes once its wait has ended and the user is shown logged out.
TEST_F(AppRightsTest, EventsNotWrittenAreToldByTheirActionTextsAlsoWithoutACatalogue)
{
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        ASSERT_TRUE(App().ConnectDatabase());
        ASSERT_TRUE(LogInAs(L"root"));
        // The connection now leads to a database file that is not there.
        Db().GetConnection().Init("", (DatabasePath().parent_path() / "gone" / "Kelvaro.fdb").string(), "SYSDBA",
                                  "pondlarix");
        EXPECT_FALSE(App().BuildActionCatalogue());
        ASSERT_TRUE(App().GetActions().IsEmpty());

        const auto lost = [](std::uint32_t actionText) {
            return QString::fromStdWString(FormatResourceString(46616, LoadResourceString(actionText)));
        };
        Hooks().ExpectBox(lost(41017), QMessageBox::Warning);
        App().LogUserEvent(L"LABEL", L"");
        StatusView().Clear();
        Hooks().ExpectBoxAndLook(lost(41014), QMessageBox::Warning, [&] {
            const std::vector<std::wstring> states = StatusView().States();
            ASSERT_GE(states.size(), 3u);
            EXPECT_EQ(states.front(), L"wait:" + LoadResourceString(46619));
            EXPECT_EQ(states[states.size() - 2], L"wait-end");
            EXPECT_EQ(states.back(), L"login:-");
        });
        App().OnUserLogout();
        Hooks().VerifyAllUsed();
        EXPECT_EQ(App().GetCurrentUser(), nullptr);
        EXPECT_EQ(CountLogFile("the action is unknown"), 0u);
    }
}

TEST_F(AppRightsTest, DataTypeTexts)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"Unsigned Integer (1b)"}, {1, L"Signed Integer (1b)"}, {2, L"Unsigned Integer (2b)"},
        {3, L"Signed Integer (2b)"},   {4, L"Unsigned Integer (4b)"}, {5, L"Signed Integer (4b)"},
        {6, L"Float"},                 {7, L"Unknown Type"},          {8, L"Date and Time"},
        {9, L"Double"},                {12, L"Unknown Type"},         {-1, L"Unknown Type"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CKelvaroApp::GetDataTypeText(code), text) << code;
}

}
