// Two copies of the program starting at once on one new database of the test server.
#include "database/CDBUpdateLock.h"
#include "database/CdbAPIBase.h"
#include "database/EnsureDatabaseFile.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "foundation/tests/TempFolder.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class SharedDatabaseStartUpTest : public CApplicationFixture
{
protected:
    // A program folder with the executable, the update scripts and settings naming the shared database.
    std::filesystem::path PrepareProgram(const std::filesystem::path& folder, const std::string& database)
    {
        std::filesystem::create_directories(folder / "Update" / "ConfDB");
        if (folder != ProgramFolder())
            std::filesystem::copy(ProgramFolder() / "Update" / "ConfDB", folder / "Update" / "ConfDB");
        std::ofstream(folder / "settings.ini", std::ios::binary)
            << "[MainDB]\r\nserver=" << LoopbackServer::Host() << "\r\ndatabase=" << database << "\r\n";
        std::filesystem::copy_file(KELVARO_EXECUTABLE, folder / "Kelvaro");
        return folder;
    }

    static std::unique_ptr<QProcess> Start(const std::filesystem::path& folder)
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
        program->setProcessEnvironment(environment);
        program->start(QString::fromStdString((folder / "Kelvaro").string()), {});
        EXPECT_TRUE(program->waitForStarted(30000));
        return program;
    }

    // Until every program's log holds `part`, or a minute and a half passed.
    static bool WaitForLogs(const std::vector<std::filesystem::path>& folders, const std::string& part)
    {
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::all_of(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
                    return ReadFile(folder / "Log" / "Kelvaro.log").find(part) != std::string::npos;
                }))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The first column of the row `sql` selects, as another user of the database finds it.
    std::int64_t Count(const std::string& database, const std::string& sql)
    {
        FBC::Database attachment = m_server.NewConnection(database);
        attachment->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(attachment, 1, 1, 1, 0);
        transaction->Start();
        FBC::Statement statement = FBC::StatementFactory(attachment, transaction);
        statement->Execute(sql);
        std::int64_t count = -1;
        for (FBC::Row row; statement->Fetch(row);)
            row->Get(1, count);
        transaction->Commit();
        attachment->Disconnect();
        return count;
    }

    TemporaryServerDatabase m_server;
    TempFolder m_second;
};

}  // namespace

// Reproduces a failed first start: the second program ran the structure scripts over the first one's and could not
// connect. A third party holds the database until both programs wait for it, so that they start together; one
// prepares the database, the other waits for it and finds the structure current, and both connect, with one root
// account between them.
TEST_F(SharedDatabaseStartUpTest, TwoFirstStartsUpdateTheStructureOnceAndBothConnect)
{
    const std::string database = (m_server.Folder() / "Shared.fdb").string();
    std::string error;
    ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), database, LoopbackServer::kAdminUser,
                                 LoopbackServer::kAdminPassword, error),
              DatabaseFileState::Created)
        << error;
    CdbAPIBase holder(LoopbackServer::Host(), database);
    ASSERT_TRUE(holder.Connect());
    CDBUpdateLock hold(holder);
    ASSERT_EQ(hold.TryAcquire(), CDBUpdateLock::Result::Held);

    const std::vector<std::filesystem::path> folders = {PrepareProgram(ProgramFolder(), database),
                                                        PrepareProgram(m_second.Path(), database)};
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const std::filesystem::path& folder : folders)
        programs.push_back(Start(folder));
    EXPECT_TRUE(WaitForLogs(folders, "Another program is preparing the database"));
    hold.Release();
    EXPECT_TRUE(WaitForLogs(folders, "has been successfully established"));

    std::vector<std::size_t> scriptsRun;
    std::size_t current = 0;
    for (const std::filesystem::path& folder : folders) {
        const std::string log = ReadFile(folder / "Log" / "Kelvaro.log");
        scriptsRun.push_back(Occurrences(log, "Perform the update script file"));
        current += Occurrences(log, "Database structure update is not required");
    }
    std::sort(scriptsRun.begin(), scriptsRun.end());
    std::size_t scripts = 0;
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder() / "Update" / "ConfDB")) {
        ++scripts;
        newest = std::max(newest, entry.path().stem().string());
    }
    EXPECT_EQ(scriptsRun, (std::vector<std::size_t>{0, scripts}));
    EXPECT_EQ(current, 1u);
    std::wstring date;
    ASSERT_TRUE(holder.GetOption(L"VERSION_DATE", date));
    EXPECT_EQ(date, std::wstring(newest.begin(), newest.end()));
    // One action catalogue and one of each built-in account.
    EXPECT_EQ(Count(database, "select count(*) - count(distinct NAME) from ACTIONS"), 0);
    EXPECT_EQ(Count(database, "select count(*) from USERS where ISGROUP = 0 and LASTNAME = 'root'"), 1);
    EXPECT_EQ(Count(database, "select count(*) from USERS where ISGROUP = 0 and LASTNAME = 'support'"), 1);

    for (const std::unique_ptr<QProcess>& program : programs) {
        program->terminate();
        ASSERT_TRUE(program->waitForFinished(60000));
        EXPECT_EQ(QProcess::NormalExit, program->exitStatus());
        EXPECT_EQ(0, program->exitCode()) << program->readAllStandardError().toStdString();
    }
}
