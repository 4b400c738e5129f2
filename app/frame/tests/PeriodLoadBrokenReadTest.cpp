// A period load whose reads the database breaks off midway, on the embedded database and on the test server.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "database/CDBArchPeriodDescr.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "testing/firebird/BrokenReads.h"
#include "testing/firebird/LoopbackServer.h"

#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// A time as the SQL literal of a UTC timestamp.
std::string Timestamp(CTime time)
{
    const std::time_t seconds = time;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "timestamp '%Y-%m-%d %H:%M:%S'", &parts);
    return text;
}

enum class Engine { Embedded, Server };

// Three days of a logger with four parameters, T1 to T4, one value every ten minutes each, and an event every three
// hours, stored by another attachment; the load of those days with reads that break off at chosen rows.
class PeriodLoadBrokenReadTest : public CPeriodLoadServerFixture, public ::testing::WithParamInterface<Engine>
{
protected:
    static constexpr CTime kDays = 3 * 86400;
    static constexpr CTime kStep = 600;
    static constexpr int kValues = static_cast<int>(kDays / kStep);

    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            ASSERT_NO_FATAL_FAILURE(UseNewServerDatabase());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        CdbLoggers& db = *App().GetDatabase();
        m_logger = CDBDeviceDescr(0, 1, L"SN-BROKEN", 0, 1);
        m_logger.m_id = db.AddDevice(m_logger);
        ASSERT_NE(0, m_logger.m_id);
        for (const wchar_t* name : {L"T1", L"T2", L"T3", L"T4"}) {
            const std::int32_t id = db.AddDevLogic(CDBDevLogicDescr(0, m_logger.m_id, 0, 0, name, 1, 0), true);
            ASSERT_NE(0, id);
            m_params[name] = id;
        }
        CDBArchPeriodDescr period;
        period.m_deviceId = m_logger.m_id;
        period.m_dateTime = kFrom - 86400;
        period.m_period = kStep;
        ASSERT_TRUE(db.AddArchPeriod(period));

        m_admin = GetParam() == Engine::Server ? m_database->NewConnection()
                                               : FBC::DatabaseFactory("", DatabasePath().string(),
                                                                      LoopbackServer::kAdminUser,
                                                                      LoopbackServer::kAdminPassword, "", "WIN1251", "");
        m_admin->Connect();
        // Stored apart from the program's attachment, which so holds no statement on the tables the test changes.
        Run("execute block as declare i integer = 1; begin while (i <= " + std::to_string(kValues) +
            ") do begin insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) select ID, dateadd(:i * " +
            std::to_string(kStep) + " second to " + Timestamp(kFrom) + "), 0, :i from DEVICELOGIC where DEVICE_ID = " +
            std::to_string(m_logger.m_id) + "; if (mod(i, 18) = 0) then insert into DEVICEHISTORY (DEVICE_ID, "
            "DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values (" + std::to_string(m_logger.m_id) + ", dateadd(:i * " +
            std::to_string(kStep) + " second to " + Timestamp(kFrom) + "), :i, 1, 1); i = i + 1; end end");
        m_values.emplace(m_admin, "ARCHDATA", "DATA", "double precision");
        m_events.emplace(m_admin, "DEVICEHISTORY", "BIT_INDEX", "integer");

        m_frame = std::make_unique<CMainFrame>(App());
        ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*m_frame));
    }

    void TearDown() override
    {
        m_frame.reset();
        m_events.reset();
        m_values.reset();
        if (m_admin)
            m_admin->Disconnect();
    }

    void Run(const std::string& sql)
    {
        FBC::Transaction transaction = FBC::TransactionFactory(m_admin, 0, 1, 1, 0);
        transaction->Start();
        FBC::StatementFactory(m_admin, transaction)->Execute(sql);
        transaction->Commit();
    }

    // The value of parameter `name` at kFrom + `at`.
    std::string ValueAt(const wchar_t* name, CTime at) const
    {
        return "(PARAM_ID = " + std::to_string(m_params.at(name)) + " and DATETIME = " + Timestamp(kFrom + at) + ")";
    }

    void Load()
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = kFrom;
        param->m_to = kFrom + kDays;
        ASSERT_TRUE(m_frame->OnLoadArchData(std::move(param)));
    }

    // The values of each parameter that reached the summary strip, in its rows' order.
    std::vector<int> SummaryCounts()
    {
        std::vector<int> counts;
        auto* summary = qobject_cast<CToolbarMinmaxView*>(m_frame->SwitchPane().SummaryStrip());
        for (const auto& row : summary->Rows())
            counts.push_back(row->m_count);
        return counts;
    }

    FBC::Database m_admin;
    std::map<std::wstring, std::int32_t> m_params;
    std::optional<BrokenReads> m_values;
    std::optional<BrokenReads> m_events;
    std::unique_ptr<CMainFrame> m_frame;
};

// Breaks in the first run of slices (T1), in a later slice of a middle run (T2: through a server a query reads a
// day, twelve slices), in the last run (T3, at the period's last second) and in the event slices: the box names each
// of them, T4 alone comes whole and is named nowhere, and the status says the load is incomplete.
TEST_P(PeriodLoadBrokenReadTest, EveryParameterAndTheEventLogWhoseRowsBrokeOffAreNamed)
{
    m_values->BreakAt(ValueAt(L"T1", kStep) + " or " + ValueAt(L"T2", 86400 + 5 * 7200 + kStep) + " or " +
                      ValueAt(L"T3", kDays));
    m_events->BreakAt("DATETIME = " + Timestamp(kFrom + 43200 + 18 * kStep));
    Hooks().ExpectBox(Text(46557).replace(QStringLiteral("%1"), QStringLiteral("\nT1\nT2\nT3\n") + Text(46558)),
                      QMessageBox::Warning);

    ASSERT_NO_FATAL_FAILURE(Load());

    const std::vector<int> counts = SummaryCounts();
    ASSERT_EQ(4u, counts.size());
    EXPECT_LT(counts[0], kValues);
    EXPECT_LT(counts[1], kValues);
    EXPECT_LT(counts[2], kValues);
    EXPECT_EQ(kValues, counts[3]);
    EXPECT_EQ(Text(46559), m_frame->StatusPane(0).text());
    for (const char* name : {"T1", "T2", "T3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(1u, CountLogFile(std::string("WARNING: Archive of parameter '") + name));
    }
    EXPECT_EQ(0u, CountLogFile("WARNING: Archive of parameter 'T4'"));
    EXPECT_EQ(1u, CountLogFile("WARNING: Event log of data logger #SN-BROKEN"));
}

INSTANTIATE_TEST_SUITE_P(Engines, PeriodLoadBrokenReadTest, ::testing::Values(Engine::Embedded, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Embedded ? "Embedded" : "Server";
                         });

}
