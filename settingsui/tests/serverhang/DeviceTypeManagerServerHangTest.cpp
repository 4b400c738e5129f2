// The device-type manager making a type's variable list or template while its database server stops answering (the
// server's process stopped with SIGSTOP), or while it answers and refuses the change. On a server instance of the
// test program's own, with the emulated general logger's type and device map.
#include "settingsui/tests/CServerDownloadFixture.h"

#include "database/CdbLoggers.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "devices/CDevice.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/CDialogDeviceTypeManager.h"
#include "testing/firebird/CServerStopper.h"
#include "testing/firebird/OwnLoopbackServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class DeviceTypeManagerServerHangTest : public CServerDownloadFixture
{
public:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

protected:
    DeviceTypeManagerServerHangTest() : CServerDownloadFixture("server_answer_seconds=2\n") {}

    // "HAS_VARS HAS_TEMPLATE" of the type as another user of the database finds them.
    std::string CommittedFlags(std::int32_t typeId)
    {
        FBC::Database database = m_database->NewConnection();
        database->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        FBC::Statement select = FBC::StatementFactory(database, transaction);
        select->Execute("select HAS_VARS || ' ' || HAS_TEMPLATE from SUPDEVTYPE where ID = " +
                        std::to_string(typeId));
        std::string flags;
        for (FBC::Row row; select->Fetch(row);)
            row->Get(1, flags);
        transaction->Commit();
        database->Disconnect();
        return flags;
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
};

std::unique_ptr<OwnLoopbackServer> DeviceTypeManagerServerHangTest::s_server;

QString TypeBox(std::uint32_t id, const CDBDeviceTypeDescr& type)
{
    return QString::fromStdWString(FormatResourceString(id, type.m_devName, type.m_devVers));
}

}  // namespace

// Reproduces the box of a variable list or template that could not be made on a server that had stopped answering:
// it gave the failed step alone. Stopped as the type is read inside the change, the box says that the database does
// not answer; refused by a server that answers, it gives the failed write as before. The type keeps its flags.
TEST_F(DeviceTypeManagerServerHangTest, AListThatCannotBeMadeSaysWhetherTheDatabaseAnswers)
{
    using Handler = long (CDialogDeviceTypeManager::*)(std::int32_t);
    const struct {
        const char* name;
        Handler handler;
        std::uint32_t question;
        // The type's HAS_VARS before the command; it has no template.
        int hasVars;
        bool stopped;
        std::uint32_t failure;
    } cases[] = {
        {"variables, server stopped", &CDialogDeviceTypeManager::OnVariables, 40650, 0, true, 45290},
        {"template, server stopped", &CDialogDeviceTypeManager::OnTemplate, 40651, 1, true, 45290},
        {"variables, change refused", &CDialogDeviceTypeManager::OnVariables, 40650, 0, false, 45297},
        {"template, change refused", &CDialogDeviceTypeManager::OnTemplate, 40651, 1, false, 45297},
    };
    const std::int32_t typeId = m_device->m_device->m_devTypeId;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string flags = std::to_string(c.hasVars) + " 0";
        m_database->Execute("update SUPDEVTYPE set HAS_VARS = " + std::to_string(c.hasVars) +
                            ", HAS_TEMPLATE = 0 where ID = " + std::to_string(typeId));
        if (!c.stopped) {
            m_database->Execute("create exception REFUSED_BY_THE_TEST 'refused by the test'");
            m_database->Execute("grant usage on exception REFUSED_BY_THE_TEST to public");
            m_database->Execute("create trigger REFUSE_FLAGS for SUPDEVTYPE before update as begin if "
                                "(new.HAS_VARS <> old.HAS_VARS or new.HAS_TEMPLATE <> old.HAS_TEMPLATE) then "
                                "exception REFUSED_BY_THE_TEST; end");
        }
        CDialogDeviceTypeManager manager;
        manager.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.IsLoaded(); }, 30000));
        std::int32_t row = 0;
        while (manager.Grid().GetDeviceType(row).m_id != typeId)
            ++row;
        const CDBDeviceTypeDescr type = manager.Grid().GetDeviceType(row);

        CServerStopper stopper(*s_server);
        if (c.stopped)
            stopper.StopAtStatement(App().GetDatabase()->GetConnection().GetLogger(), L"from SUPDEVTYPE where ID");
        Hooks().ExpectBox(TypeBox(c.question, type), QMessageBox::Question, QMessageBox::Yes);
        Hooks().ExpectBox(TypeBox(c.failure, type) +
                              (c.stopped ? QStringLiteral("\nThe database does not answer.") : QString()),
                          QMessageBox::Critical);
        EXPECT_EQ(CDGResizingCtrl::kHostFailed, (manager.*c.handler)(row));
        Hooks().VerifyAllUsed();
        ASSERT_EQ("", stopper.StopError());
        EXPECT_EQ(c.stopped, stopper.IsStopped());
        stopper.Continue();
        // A server continued on a busy machine may take a while before it takes connections again.
        ASSERT_TRUE(m_database->WaitForServer()) << "the continued server takes no connection";
        // The program reaches its database again, as its reporter does at the next failure.
        App().ReportDatabaseError(true);
        ASSERT_TRUE(App().IsConnected());
        if (!c.stopped) {
            m_database->Execute("drop trigger REFUSE_FLAGS");
            m_database->Execute("drop exception REFUSED_BY_THE_TEST");
        }
        EXPECT_EQ(flags, CommittedFlags(typeId));

    }
}
