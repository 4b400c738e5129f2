// The period load of the main frame while its database server stops answering (the server's process stopped with
// SIGSTOP: the connections stay open and nothing answers). On a server instance of the test program's own, which it
// stops and continues.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "database/CDBArchRecord.h"
#include "database/EnsureDatabaseFile.h"
#include "devices/CDevice.h"
#include "foundation/ResourceStrings.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <QLabel>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

// A main frame whose third archive read of a period load first stops the server, until the test continues it.
class ServerStopFrame : public CMainFrame
{
public:
    ServerStopFrame(CKelvaroApp& application, const OwnLoopbackServer& server)
        : CMainFrame(application), m_server(server)
    {
    }

    std::optional<OwnLoopbackServer::Stopped> stopped;
    std::string stopError;

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3) {
            try {
                stopped.emplace(m_server);
            } catch (const std::exception& error) {
                stopError = error.what();
            }
        }
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    const OwnLoopbackServer& m_server;
    int m_reads = 0;
};

class PeriodLoadServerHangTest : public CApplicationFixture
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        m_database.emplace();
        m_path = (m_database->Folder() / "App.fdb").string();
        std::string error;
        ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser,
                                     LoopbackServer::kAdminPassword, error),
                  DatabaseFileState::Created)
            << error;
        WriteSettings("[MainDB]\nserver=" + LoopbackServer::Host() + "\ndatabase=" + m_path
                      + "\nserver_answer_seconds=2\n");
    }

    void TearDown() override
    {
        StopApplication();
        m_database.reset();
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
    std::optional<TemporaryServerDatabase> m_database;
    std::string m_path;
};

std::unique_ptr<OwnLoopbackServer> PeriodLoadServerHangTest::s_server;

}  // namespace

// Reproduces a window frozen for as long as its server was stopped: the period load, whose reads wait on the window's
// thread, ends once the bound has passed with the box of a lost server, naming what it could not read.
TEST_F(PeriodLoadServerHangTest, APeriodLoadWhoseServerStopsAnsweringEndsAsForALostServer)
{
    constexpr CTime kFrom = 1'772'316'000;
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    CdbLoggers& db = *App().GetDatabase();
    CDBDeviceDescr row(0, 1, L"SN-HUNG", 0, 1);
    row.m_id = db.AddDevice(row);
    ASSERT_NE(0, row.m_id);
    for (const wchar_t* name : {L"T1", L"T2"}) {
        const std::int32_t id = db.AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, name, 1, 0), true);
        ASSERT_NE(0, id);
        CDBArchRecord value;
        value.m_paramId = id;
        value.m_state = 0;
        value.m_dateTime = kFrom + 10;
        value.m_data = 20.0;
        ASSERT_TRUE(db.AddArchRecord(value));
    }
    ASSERT_TRUE(db.GetConnection().Commit());

    auto frame = std::make_unique<ServerStopFrame>(App(), *s_server);
    frame->show();
    CKelvaroDoc& document = *App().GetCurrentDocument();
    CDevice* device = document.AddDevice(std::make_unique<CDevice>(row), false);
    ASSERT_TRUE(document.SetCurrentDevice(device));
    document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));

    const QString names = QStringLiteral("\nT1\nT2\n") + QString::fromStdWString(LoadResourceString(46558));
    Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(46557)).replace(QStringLiteral("%1"), names),
                      QMessageBox::Warning);
    auto param = std::make_unique<MsgParamLoadArchData>();
    param->m_from = kFrom;
    // Thirty days: more slices than are read ahead of the third, so the stop meets both parameters' reads.
    param->m_to = kFrom + 30 * 86400;
    ASSERT_TRUE(frame->OnLoadArchData(std::move(param)));
    EXPECT_EQ("", frame->stopError);
    EXPECT_TRUE(frame->stopped.has_value()) << "the load never came to its third read";
    frame->stopped.reset();

    EXPECT_FALSE(frame->StatusPane(3).property("connected").toBool());
    EXPECT_EQ(QString::fromStdWString(LoadResourceString(46559)), frame->StatusPane(0).text());
    EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T1'"));
    EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T2'"));
    EXPECT_EQ(1u, CountLogFile("WARNING: Event log of data logger #SN-HUNG"));
    frame.reset();
}
