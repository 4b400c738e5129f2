// A period load whose server dies while a slice reader's query streams a run of slices. It kills the test server
// instance's process, so it lives in a test program of its own that runs alone.
#include "app/frame/tests/CPeriodLoadServerFixture.h"

#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "testing/firebird/BrokenReads.h"
#include "testing/firebird/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

// A main frame that runs a hook before each archive read it asks for.
class HookedFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    std::function<void(std::int32_t paramId, CTime from)> beforeArchiveRead;

protected:
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        if (beforeArchiveRead)
            beforeArchiveRead(paramId, from);
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }
};

class PeriodLoadServerRestartTest : public CPeriodLoadServerFixture
{
protected:
    // Seven days less a second from kFrom: with the second before kFrom, 84 slices of two hours, seven runs of twelve.
    static constexpr CTime kLength = 7 * 86400 - 1;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(UseNewServerDatabase()); }
};

// The server dies while a worker's query holds in T1's last run of slices (its sixth slice of twelve): T1 is named
// with T2 and the event log, and the box says that the database does not answer. Handing over that run's slices as
// read would leave T1 short and named nowhere.
TEST_F(PeriodLoadServerRestartTest, ServerDyingWithinARunNamesItsParameter)
{
    ASSERT_NO_FATAL_FAILURE(StartWithALogger(L"SN-RUN"));
    FBC::Database admin = m_database->NewConnection();
    admin->Connect();
    {
        FBC::Transaction transaction = FBC::TransactionFactory(admin, 0, 1, 1, 0);
        transaction->Start();
        FBC::StatementFactory(admin, transaction)
            ->Execute("execute block as declare i integer = 1; begin while (i < 1008) do begin insert into ARCHDATA "
                      "(PARAM_ID, DATETIME, STATE, DATA) select ID, dateadd(:i * 600 second to timestamp "
                      "'2026-02-28 22:00:00'), 0, :i from DEVICELOGIC where DEVICE_ID = " +
                      std::to_string(m_logger.m_id) + "; i = i + 1; end end");
        transaction->Commit();
    }
    std::optional<BrokenReads> broken;
    ASSERT_NO_THROW(broken.emplace(admin, "ARCHDATA", "DATA", "double precision"));
    // kFrom is 2026-02-28 22:00:00 UTC; the last run's sixth slice begins 6 days and 10 hours after it.
    broken->HoldAt("PARAM_ID = (select min(ID) from DEVICELOGIC) and DATETIME = dateadd(" +
                   std::to_string(6 * 86400 + 5 * 7200 + 600) + " second to timestamp '2026-02-28 22:00:00')");

    auto frame = std::make_unique<HookedFrame>(App());
    std::optional<ServerOutage> outage;
    const CTime lastRun = kFrom - 1 + 6 * 86400;
    frame->beforeArchiveRead = [&](std::int32_t, CTime from) {
        if (from != lastRun || outage)
            return;
        EXPECT_TRUE(broken->WaitUntilHeld(1, 60s)) << "no worker reached the held row";
        EXPECT_NO_THROW(outage.emplace());
    };
    ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(*frame));
    Hooks().ExpectBox(NothingReadBox(), QMessageBox::Warning);
    auto param = std::make_unique<MsgParamLoadArchData>();
    param->m_from = kFrom;
    param->m_to = kFrom + kLength;
    ASSERT_TRUE(frame->OnLoadArchData(std::move(param)));

    ExpectTheServerLost(*frame);
    frame.reset();
    broken.reset();
    if (outage)
        EXPECT_NO_THROW(outage->Restore());
    // Until the restarted server takes attachments again, for the next test.
    EXPECT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
}

}
