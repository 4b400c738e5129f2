// The database-error reporter across a real restart of the test server instance. It kills the instance's server
// process, so it lives in a test program of its own that runs alone.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "database/CDBArchRecord.h"
#include "database/CoFBC.h"
#include "database/EnsureDatabaseFile.h"
#include "devices/CDevice.h"
#include "foundation/ResourceStrings.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <QLabel>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class AppReporterServerRestartTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        m_path = (m_server.Folder() / "App.fdb").string();
        std::string error;
        ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser,
                                     LoopbackServer::kAdminPassword, error),
                  DatabaseFileState::Created)
            << error;
        WriteSettings("[MainDB]\nserver=" + LoopbackServer::Host() + "\ndatabase=" + m_path + "\n");
    }

    // Until the restarted server takes an attachment again.
    bool WaitForServer()
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            CoFBC probe;
            probe.Init(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser, LoopbackServer::kAdminPassword);
            if (probe.Open())
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    TemporaryServerDatabase m_server;
    std::string m_path;
};

// A main frame whose third archive read of a period load first takes the server down, until the test ends the
// outage.
class ServerLossFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    // Lets the server come back and waits for it; the error of taking it down or back up, empty when both went.
    std::string EndOutage()
    {
        try {
            if (m_outage) {
                m_outage->Restore();
                m_outage.reset();
            }
        } catch (const std::exception& error) {
            m_outageError += error.what();
        }
        return m_outageError;
    }

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (++m_reads == 3) {
            try {
                // Returns once the old process is gone.
                m_outage = std::make_unique<ServerOutage>();
            } catch (const std::exception& error) {
                m_outageError = error.what();
            }
        }
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

private:
    int m_reads = 0;
    std::unique_ptr<ServerOutage> m_outage;
    std::string m_outageError;
};

TEST_F(AppReporterServerRestartTest, PeriodLoadLosingTheServerNamesWhatItCouldNotRead)
{
    constexpr CTime kFrom = 1'772'316'000;
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    CdbLoggers& db = *App().GetDatabase();
    CDBDeviceDescr row(0, 1, L"SN-LOST", 0, 1);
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

    auto frame = std::make_unique<ServerLossFrame>(App());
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
    // Thirty days: more slices than are read ahead of the third, so the outage meets both parameters' reads.
    param->m_to = kFrom + 30 * 86400;
    ASSERT_TRUE(frame->OnLoadArchData(std::move(param)));

    EXPECT_FALSE(frame->StatusPane(3).property("connected").toBool());
    EXPECT_EQ(QString::fromStdWString(LoadResourceString(46559)), frame->StatusPane(0).text());
    EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T1'"));
    EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T2'"));
    EXPECT_EQ(1u, CountLogFile("WARNING: Event log of data logger #SN-LOST"));
    EXPECT_EQ("", frame->EndOutage());
    frame.reset();
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";
}

TEST_F(AppReporterServerRestartTest, RetestReopensTheConnectionWithoutABox)
{
    StartApplication();
    ASSERT_TRUE(App().IsConnected());
    StatusView().Clear();

    ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";

    App().ReportDatabaseError(true);
    EXPECT_EQ(StatusView().States(), (std::vector<std::wstring>{L"connected", L"ready"}));
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(CountLogFile("  ERROR: An error occurred while the database operation"), 1u);
    EXPECT_EQ(CountLogFile("Missing database connection"), 0u);
    CDBActionDescrList actions;
    EXPECT_TRUE(App().GetDatabase()->GetActions(actions));
    EXPECT_EQ(actions.GetCount(), 11u);
}

}
