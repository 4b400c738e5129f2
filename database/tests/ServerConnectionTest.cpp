// Tests of the connection and the data-access base against the Firebird server on 127.0.0.1: the first run,
// the application account, and a connection that comes back after its attachment was killed.
#include "database/CdbAPIBase.h"
#include "database/CoFBC.h"
#include "database/EnsureDatabaseFile.h"

#include "database/tests/FirebirdTestSql.h"
#include "database/tests/LogRecorder.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cctype>
#include <string>

namespace {

// A data-access base logging in with its own account, as the application's data-access object does.
class AccountBase : public CdbAPIBase
{
public:
    AccountBase(const std::string& database, const std::string& account, const std::string& password)
        : CdbAPIBase(LoopbackServer::Host(), database)
    {
        m_account = account;
        m_password = password;
    }
};

class ServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_admin = LoopbackServer::ConnectAdmin();
        RemoveAccount();
    }

    void TearDown() override
    {
        if (m_admin)
            RemoveAccount();
    }

    void RemoveAccount()
    {
        try {
            m_admin->RemoveUser(m_account);
        } catch (const std::exception&) {
            // Not there: nothing to remove.
        }
    }

    // Whether the server lets the account attach the database with this password.
    bool CanLogIn(const std::string& password)
    {
        FBC::Database database =
            FBC::DatabaseFactory(LoopbackServer::Host(), m_server.Path(), m_account, password, "", "WIN1251", "");
        try {
            database->Connect();
            database->Disconnect();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::string m_account = "KELVARO_TEST_" + std::to_string(getpid());
    FBC::Service m_admin;
    TemporaryServerDatabase m_server;
};

TEST_F(ServerConnectionTest, EnsureAccountAddsTheAccountOnce)
{
    LogRecorder log;
    CoFBC fbc;
    log.RecordOwn(fbc);
    fbc.EnsureAccount(LoopbackServer::Host(), m_account, "first'pw");
    EXPECT_TRUE(log.Errors().empty());
    FBC::User user;
    user.userName = m_account;
    m_admin->GetUser(user);
    EXPECT_EQ(user.userName, m_account);
    EXPECT_EQ(user.firstName, "");
    EXPECT_EQ(user.lastName, "");
    EXPECT_TRUE(CanLogIn("first'pw"));

    // Another letter case names the same account: nothing is added or changed.
    std::string lower = m_account;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fbc.EnsureAccount(LoopbackServer::Host(), lower, "second");
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(CanLogIn("first'pw"));
    EXPECT_FALSE(CanLogIn("second"));
    for (const std::wstring& line : log.Own())
        EXPECT_EQ(line.find(L"first'pw"), std::wstring::npos);
}

TEST_F(ServerConnectionTest, FirstRunCreatesTheDatabaseAndTheAccountThenSurvivesALostAttachment)
{
    const std::string path = (m_server.Folder() / "app.fdb").string();
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Created)
        << error;
    EXPECT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Existing);

    LogRecorder log;
    AccountBase db(path, m_account, "app-pw");
    log.RecordOwn(db.GetConnection());
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(db.SetOption(L"VERSION_NUMB", L"1.01.001"));

    // The attachment is killed from a second connection (the shared server keeps running for other tests).
    FBC::Database admin = m_server.NewConnection(path);
    admin->Connect();
    KillOtherAttachments(admin);
    // The next call's check asks the server, finds the attachment dead and attaches anew: the call runs.
    db.GetConnection().SetProbeInterval(std::chrono::milliseconds(0));
    std::wstring value;
    ASSERT_TRUE(db.GetOption(L"VERSION_NUMB", value));
    EXPECT_EQ(value, L"1.01.001");
    EXPECT_TRUE(db.SetOption(L"VERSION_DATE", L"2009.11.20"));
    admin->Disconnect();
}

// Reproduces "Cannot transliterate character between character sets" for a folder named in Cyrillic.
TEST_F(ServerConnectionTest, PathWithCyrillicFolderIsCreatedAndOpenedThroughTheServer)
{
    const std::filesystem::path folder = m_server.Folder() / "Склад";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const std::string path = (folder / "LoggersDB.fdb").string();
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Created)
        << error;
    EXPECT_TRUE(std::filesystem::exists(folder / "LoggersDB.fdb"));
    EXPECT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), path, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Existing)
        << error;

    CdbAPIBase db(LoopbackServer::Host(), path);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(db.SetOption(L"VERSION_NUMB", L"1.01.001"));
    std::wstring value;
    ASSERT_TRUE(db.GetOption(L"VERSION_NUMB", value));
    EXPECT_EQ(value, L"1.01.001");
}

TEST(ServerConnectionRefused, ConnectFailsWithTheEngineMessage)
{
    LogRecorder log;
    CdbAPIBase db("127.0.0.1/1", "/tmp/none.fdb");
    log.RecordOwn(db.GetConnection());
    db.SetSharedLogger(log.Shared());
    EXPECT_FALSE(db.Connect());
    EXPECT_FALSE(log.Errors().empty());
    bool engineText = false;
    for (const std::wstring& line : log.SharedLines())
        engineText = engineText || line.find(L"Unable to complete network request") != std::wstring::npos;
    EXPECT_TRUE(engineText);
    EXPECT_FALSE(db.GetConnection().IsConnected(true));
}

}  // namespace
