// The service manager against the Firebird server on 127.0.0.1: users, database settings, maintenance, backup
// and restore.
#include "dbclient/FBCDatabaseFactory.h"
#include "dbclient/FBCServiceFactory.h"
#include "dbclient/FBCSQLException.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/tests/EngineAccess.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a transaction on the given database with every factory argument after the database set to
// 0, and starts it before handing it back. Callers end it with Commit.
FBC::Transaction StartedTransaction(const FBC::Database& database) {
  FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 0, 0);
  transaction->Start();
  return transaction;
}

// Runs the statements in the order given, all inside one transaction, and ends that transaction
// with a full Commit. If a statement throws, the exception leaves before the final Commit is
// reached.
void RunSql(const FBC::Database& database, const std::vector<std::string>& statements) {
  FBC::Transaction transaction = StartedTransaction(database);
  for (const std::string& sql : statements) {
    ExecuteSql(database, transaction, sql);
    // DDL must be committed before the next statement may use it.
    transaction->CommitRetain();
  }
  // CommitRetain keeps the transaction open, so it still has to be ended here.
  transaction->Commit();
}

// The rows of the test table as "id=name", joined by ';' in id order.
std::string ReadRows(const FBC::Database& database) {
  // Reads in a separate transaction that is committed before the text is returned.
  FBC::Transaction transaction = StartedTransaction(database);
  FBC::Statement statement =
      FBC::StatementFactory(database, transaction, "SELECT ID, NAME FROM ITEMS ORDER BY ID");
  statement->Execute();
  std::string rows;
  while (statement->Fetch()) {
    int32_t id = 0;
    std::string name;
    statement->Get(1, id);
    statement->Get(2, name);
    // The separator goes before every row but the first. Rows 1 and 2 give "1=pump;2=O'Brien", and
    // an empty table gives an empty string.
    rows += (rows.empty() ? "" : ";") + std::to_string(id) + "=" + name;
  }
  transaction->Commit();
  return rows;
}

// A user name of this test process, so that concurrent runs do not meet.
std::string TestUserName(const char* stem) { return std::string("KSVC_") + stem + "_" + std::to_string(getpid()); }

// Removes the user at the end of the test whatever happened, so the server's security database stays clean.
class UserCleanup {
 public:
  // Only keeps the name. Nothing happens on the server until the object is destroyed.
  explicit UserCleanup(std::string userName) : m_userName(std::move(userName)) {}
  // Opens an admin service connection of its own and removes the user only when the lookup returns
  // a non-empty name. A test that already removed its user therefore does not make RemoveUser
  // throw here. Errors become non-fatal test failures instead of exceptions, because an exception
  // leaving a destructor would end the process.
  ~UserCleanup() {
    try {
      FBC::Service service = LoopbackServer::ConnectAdmin();
      FBC::User user;
      user.userName = m_userName;
      service->GetUser(user);
      if (!user.userName.empty()) {
        service->RemoveUser(m_userName);
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << "could not remove test user " << m_userName << ": " << error.what();
    }
  }
  // Copying is disabled so that each name is removed by exactly one object.
  UserCleanup(const UserCleanup&) = delete;
  UserCleanup& operator=(const UserCleanup&) = delete;

 private:
  std::string m_userName;
};

// An SQLException from Connect counts as a refused login. Any other exception passes on to the
// caller.
bool CanLogIn(const std::string& user, const std::string& password) {
  FBC::Service service = FBC::ServiceFactory(LoopbackServer::Host(), user, password);
  try {
    service->Connect();
  } catch (const FBC::SQLException&) {
    return false;
  }
  // After a Connect that did not throw, the result is the attached state rather than a plain true.
  return service->IsAttached();
}

// Collects the output of the service's last request until NextOutputLine gives null. The backup
// test relies on that null meaning the output has ended.
std::vector<std::string> AllLines(FBC::IService& service) {
  std::vector<std::string> lines;
  while (const char* line = service.NextOutputLine()) {
    lines.emplace_back(line);
  }
  return lines;
}

// Matches on a substring, not on the whole line.
bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Each test gets a new fixture object, so each test gets a new admin service connection, made
// before the test body runs.
class ServiceOnServer : public ::testing::Test {
 protected:
  FBC::Service m_service = LoopbackServer::ConnectAdmin();
};

}  // namespace

TEST_F(ServiceOnServer, ReportsVersionAndAnswersUnknownUserWithEmptyRecord) {
  std::string version;
  m_service->GetVersion(version);
  EXPECT_NE(version.find("Firebird"), std::string::npos) << version;

  // The record is filled with stale values first. The checks below show that GetUser clears every
  // field, not only the name, for a user that does not exist.
  FBC::User user;
  user.userName = "KSVC_NOBODY_" + std::to_string(getpid());
  user.password = "stale";
  user.firstName = "stale";
  user.userId = 9;
  m_service->GetUser(user);
  EXPECT_EQ(user.userName, "");
  EXPECT_EQ(user.password, "");
  EXPECT_EQ(user.firstName, "");
  EXPECT_EQ(user.userId, 0);
  // A missing user is not an error, and the session stays attached.
  EXPECT_TRUE(m_service->IsAttached());
}

TEST_F(ServiceOnServer, RefusesWrongPassword) {
  // Builds a separate service with the admin name and a wrong password. The fixture's own
  // connection is not involved.
  FBC::Service service = FBC::ServiceFactory(LoopbackServer::Host(), LoopbackServer::kAdminUser, "not-the-password");
  try {
    service->Connect();
    FAIL() << "attached with a wrong password";
  } catch (const FBC::SQLException& error) {
    // The exception names the method as its context and the failed engine call in its message.
    EXPECT_STREQ(error.Context(), "Service::Connect");
    EXPECT_NE(std::string(error.what()).find("isc_service_attach failed"), std::string::npos);
  }
  EXPECT_FALSE(service->IsAttached());
}

TEST_F(ServiceOnServer, AddsReadsModifiesAndRemovesUser) {
  // The cleanup object is declared right after the name, so the account is removed even if an
  // assertion below ends the test early.
  const std::string name = TestUserName("LIFE");
  UserCleanup cleanup(name);

  FBC::User added;
  added.userName = name;
  added.password = "first-pw";
  added.firstName = "Ann";
  added.middleName = "B";
  added.lastName = "Cole";
  added.userId = 51;
  added.groupId = 52;
  m_service->AddUser(added);

  // AddUser has returned, so the account is there now.
  FBC::User read;
  read.userName = name;
  read.password = "stale";
  // Passwords are never read back. The stale value comes back as an empty string.
  m_service->GetUser(read);
  EXPECT_EQ(read.userName, name);
  EXPECT_EQ(read.password, "");
  EXPECT_EQ(read.firstName, "Ann");
  EXPECT_EQ(read.middleName, "B");
  EXPECT_EQ(read.lastName, "Cole");
  EXPECT_EQ(read.userId, 51);
  EXPECT_EQ(read.groupId, 52);
  EXPECT_TRUE(CanLogIn(name, "first-pw"));

  // The vector starts with one element. The checks below find both SYSDBA and the test user in it,
  // so GetUsers must have grown it to the server's list. They also check that no record in it is
  // empty.
  std::vector<FBC::User> users(1);
  m_service->GetUsers(users);
  auto listed = std::find_if(users.begin(), users.end(), [&](const FBC::User& u) { return u.userName == name; });
  ASSERT_NE(listed, users.end());
  EXPECT_EQ(listed->lastName, "Cole");
  EXPECT_TRUE(std::any_of(users.begin(), users.end(), [](const FBC::User& u) { return u.userName == "SYSDBA"; }));
  EXPECT_TRUE(std::none_of(users.begin(), users.end(), [](const FBC::User& u) { return u.userName.empty(); }));

  // Empty texts and zero ids leave the stored values alone, the password included.
  FBC::User renamed;
  renamed.userName = name;
  renamed.firstName = "Anna";
  renamed.groupId = 53;
  // Only firstName and groupId are set. The checks that follow show that middleName, lastName,
  // userId and the password kept their stored values.
  m_service->ModifyUser(renamed);
  read = FBC::User();
  read.userName = name;
  m_service->GetUser(read);
  EXPECT_EQ(read.firstName, "Anna");
  EXPECT_EQ(read.middleName, "B");
  EXPECT_EQ(read.lastName, "Cole");
  EXPECT_EQ(read.userId, 51);
  EXPECT_EQ(read.groupId, 53);
  EXPECT_TRUE(CanLogIn(name, "first-pw"));

  FBC::User newPassword;
  newPassword.userName = name;
  newPassword.password = "second-pw";
  // The new password works at the next login, and the old one is refused from then on.
  m_service->ModifyUser(newPassword);
  EXPECT_TRUE(CanLogIn(name, "second-pw"));
  EXPECT_FALSE(CanLogIn(name, "first-pw"));

  // After removal, the lookup gives the empty record again, so the cleanup object later finds
  // nothing to remove.
  m_service->RemoveUser(name);
  read = FBC::User();
  read.userName = name;
  m_service->GetUser(read);
  EXPECT_EQ(read.userName, "");
}

TEST_F(ServiceOnServer, ServerRefusalsArriveAsSqlErrorsAndKeepTheSession) {
  const std::string name = TestUserName("DUP");
  UserCleanup cleanup(name);
  FBC::User user;
  user.userName = name;
  user.password = "pw";
  m_service->AddUser(user);

  // Adding the same name a second time is refused by the server, and the refusal arrives as an
  // SQLException.
  EXPECT_THROW(m_service->AddUser(user), FBC::SQLException);
  EXPECT_TRUE(m_service->IsAttached());
  m_service->RemoveUser(name);
  // Removing a user that is already gone is another server refusal.
  EXPECT_THROW(m_service->RemoveUser(name), FBC::SQLException);
  // Backup starts the request and Wait collects its result, so the error for the missing path may
  // come from either call. Both calls sit inside the checked expression.
  EXPECT_THROW(m_service->Backup("/nonexistent/kelvaro/none.fdb", "/nonexistent/kelvaro/none.fbk", 0);
               m_service->Wait(), FBC::SQLException);

  // The failed requests have ended on the server, so the session takes the next one at once.
  FBC::User probe;
  probe.userName = "SYSDBA";
  m_service->GetUser(probe);
  EXPECT_EQ(probe.userName, "SYSDBA");
}

TEST_F(ServiceOnServer, BackupAndRestoreKeepRowsAndDeliverOutputLines) {
  TemporaryServerDatabase source;
  // The doubled quote in 'O''Brien' stores a single quote, which the expected text shows as
  // O'Brien.
  RunSql(source.Database(), {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))",
                             "INSERT INTO ITEMS VALUES (1, 'pump')", "INSERT INTO ITEMS VALUES (2, 'O''Brien')",
                             "INSERT INTO ITEMS VALUES (3, 'valve 3')"});
  const std::string expected = "1=pump;2=O'Brien;3=valve 3";
  ASSERT_EQ(ReadRows(source.Database()), expected);

  const std::string backup = (source.Folder() / "items.fbk").string();
  // brVerbose makes the server report progress. Those lines are drained with AllLines before the
  // next request is sent.
  m_service->Backup(source.Path(), backup, FBC::brVerbose);
  const std::vector<std::string> backupLines = AllLines(*m_service.get());
  EXPECT_TRUE(AnyLineContains(backupLines, "ITEMS")) << "backup output names the table";
  EXPECT_TRUE(AnyLineContains(backupLines, "closing file")) << backupLines.size() << " lines";
  // Once the output is drained, further calls keep returning null.
  EXPECT_EQ(m_service->NextOutputLine(), nullptr);
  ASSERT_TRUE(fs::exists(backup));
  EXPECT_GT(fs::file_size(backup), 0u);

  const std::string restored = (source.Folder() / "restored.fdb").string();
  // Restores with a page size of 8192, which Info reads back below.
  m_service->Restore(backup, restored, 8192, FBC::brVerbose);
  const std::vector<std::string> restoreLines = AllLines(*m_service.get());
  EXPECT_TRUE(AnyLineContains(restoreLines, "ITEMS"));
  EXPECT_TRUE(AnyLineContains(restoreLines, "finishing, closing, and going home")) << restoreLines.size();

  // This connection goes to the restored file, not to the source database.
  FBC::Database copy = source.NewConnection(restored);
  copy->Connect();
  EXPECT_EQ(ReadRows(copy), expected);
  int32_t pageSize = 0;
  // Only the page-size output is requested. The null arguments skip the other values.
  copy->Info(nullptr, nullptr, &pageSize, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(pageSize, 8192);
  copy->Disconnect();

  // Without brReplace a restore onto an existing file fails and leaves it intact; with it the file is replaced.
  m_service->Restore(backup, restored, 0, 0);
  // Without brReplace, the restore's failure arrives through Wait.
  EXPECT_THROW(m_service->Wait(), FBC::SQLException);
  // Deleting row 2 makes the file written by the replacing restore distinguishable from the first
  // restore.
  RunSql(source.Database(), {"DELETE FROM ITEMS WHERE ID = 2"});
  m_service->Backup(source.Path(), backup, 0);
  // Each request is waited for, so the backup file is complete before the restore reads it.
  m_service->Wait();
  m_service->Restore(backup, restored, 0, FBC::brReplace);
  m_service->Wait();
  // The same connection object connects again after its earlier Disconnect.
  copy->Connect();
  EXPECT_EQ(ReadRows(copy), "1=pump;3=valve 3");
  copy->Disconnect();
}

TEST_F(ServiceOnServer, ChangesDatabaseSettings) {
  TemporaryServerDatabase database;
  RunSql(database.Database(), {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"});
  // The fixture's connection is closed. All settings are then read through new connections.
  database.Database()->Disconnect();
  const std::string path = database.Path();

  struct Settings {
    int32_t buffers;
    int32_t sweepInterval;
    bool forcedWrites;
    bool reserve;
  };
  // Opens a new connection on every call, so each read happens after the service calls before it.
  auto readSettings = [&] {
    FBC::Database connection = database.NewConnection();
    connection->Connect();
    Settings settings{};
    connection->Info(nullptr, nullptr, nullptr, nullptr, &settings.buffers, &settings.sweepInterval,
                     &settings.forcedWrites, &settings.reserve);
    connection->Disconnect();
    return settings;
  };

  // Every value differs between the two rounds. The second round turns both flags on and sets the
  // sweep interval to 0, so a setting that did not change would still show the first round's
  // value.
  for (const Settings wanted : {Settings{3001, 12345, false, false}, Settings{2002, 0, true, true}}) {
    SCOPED_TRACE(wanted.buffers);
    m_service->SetPageBuffers(path, wanted.buffers);
    m_service->SetSweepInterval(path, wanted.sweepInterval);
    m_service->SetSyncWrite(path, wanted.forcedWrites);
    m_service->SetReserveSpace(path, wanted.reserve);
    const Settings read = readSettings();
    EXPECT_EQ(read.buffers, wanted.buffers);
    EXPECT_EQ(read.sweepInterval, wanted.sweepInterval);
    EXPECT_EQ(read.forcedWrites, wanted.forcedWrites);
    EXPECT_EQ(read.reserve, wanted.reserve);
  }

  // In read-only mode the insert throws. After SetReadOnly(false), the same connection object
  // reconnects and the insert succeeds.
  m_service->SetReadOnly(path, true);
  FBC::Database connection = database.NewConnection();
  connection->Connect();
  EXPECT_THROW(RunSql(connection, {"INSERT INTO ITEMS VALUES (1, 'refused')"}), FBC::SQLException);
  connection->Disconnect();
  m_service->SetReadOnly(path, false);
  connection->Connect();
  RunSql(connection, {"INSERT INTO ITEMS VALUES (1, 'kept')"});
  EXPECT_EQ(ReadRows(connection), "1=kept");
  connection->Disconnect();
}

TEST_F(ServiceOnServer, SweepsRepairsShutsDownAndRestarts) {
  TemporaryServerDatabase database;
  // The grant to PUBLIC lets the non-admin user created below read ITEMS once the database is back
  // online.
  RunSql(database.Database(), {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))",
                               "INSERT INTO ITEMS VALUES (1, 'pump')", "GRANT SELECT ON ITEMS TO PUBLIC"});
  database.Database()->Disconnect();
  const std::string path = database.Path();

  // A sweep and two repair runs. The test only requires that none of them throws.
  m_service->Sweep(path);
  m_service->Repair(path, FBC::rpValidateFull);
  m_service->Repair(path, FBC::rpMendRecords | FBC::rpIgnoreChecksums);

  const std::string name = TestUserName("SHUT");
  UserCleanup cleanup(name);
  FBC::User user;
  user.userName = name;
  user.password = "pw";
  m_service->AddUser(user);
  // Built for the new user but not connected until after the shutdown.
  FBC::Database asUser = FBC::DatabaseFactory(LoopbackServer::Host(), path, name, "pw", "", "WIN1251", "");

  // smForced with a wait of 0. The failed Connect below shows that this non-admin user is shut
  // out.
  m_service->Shutdown(path, FBC::smForced, 0);
  EXPECT_THROW(asUser->Connect(), FBC::SQLException) << "a shut-down database admits only its owner";
  // Restart brings the database back online, so the same connection object can now connect and
  // read the row.
  m_service->Restart(path);
  asUser->Connect();
  EXPECT_EQ(ReadRows(asUser), "1=pump");
  asUser->Disconnect();
}
