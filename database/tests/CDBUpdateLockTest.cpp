// Tests of one program's hold on a database, on the embedded engine: each hold is a program of its own.
#include "database/CDBUpdateLock.h"

#include "database/CdbAPIBase.h"
#include "database/EnsureDatabaseFile.h"
#include "database/tests/FirebirdTestSql.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Result = CDBUpdateLock::Result;
using Pauses = std::vector<std::int64_t>;

// A new database file and two programs' data-access objects on it.
class CDBUpdateLockTest : public ::testing::Test
{
protected:
    CDBUpdateLockTest()
    {
        m_first.SetDatabase(m_path);
        m_second.SetDatabase(m_path);
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_EQ(EnsureDatabaseFile("", m_path, "SYSDBA", "pondlarix", error), DatabaseFileState::Created) << error;
        for (CdbAPIBase* program : {&m_first, &m_second})
            ASSERT_TRUE(program->Connect());
    }

    TempFolder m_folder;
    std::string m_path = m_folder.Path("Held.fdb").string();
    CdbAPIBase m_first{"", ""};
    CdbAPIBase m_second{"", ""};
};

}  // namespace

// One holder at a time; the hold ends with a release, or with the holder's attachment as when its program dies,
// and a row of the name that someone committed holds nobody.
TEST_F(CDBUpdateLockTest, OneProgramHoldsTheDatabaseUntilItLetsGoOrItsAttachmentEnds)
{
    CDBUpdateLock first(m_first);
    CDBUpdateLock second(m_second);
    ASSERT_EQ(first.TryAcquire(), Result::Held);
    EXPECT_EQ(second.TryAcquire(), Result::HeldElsewhere);
    EXPECT_TRUE(second.GetLastError().empty());
    first.Release();
    ASSERT_EQ(second.TryAcquire(), Result::Held);
    EXPECT_EQ(first.TryAcquire(), Result::HeldElsewhere);

    // The second program's attachment ends as its death would end it; the first one's goes too, and its next try
    // attaches anew.
    FBC::Database admin = FBC::DatabaseFactory("", m_path, "SYSDBA", "pondlarix", "", "WIN1251", "");
    admin->Connect();
    KillOtherAttachments(admin);
    EXPECT_EQ(first.TryAcquire(), Result::Held);
    first.Release();
    second.Release();

    RunCommitted(admin, "insert into OPTIONS (NAME, DATA) values ('STRUCTURE_UPDATE', 'left behind')");
    EXPECT_EQ(first.TryAcquire(), Result::Held);
    EXPECT_EQ(second.TryAcquire(), Result::HeldElsewhere);
    admin->Disconnect();
}

// While another program holds the database, the tries after the first run through the waiter, with pauses that
// grow to a second, until the other lets go or the pauses reach the limit.
TEST_F(CDBUpdateLockTest, AcquireWaitsThroughTheWaiterUntilTheHoldIsFreeOrTheLimitIsReached)
{
    const struct
    {
        const char* name;
        int releaseAtPause;    // 0: never
        Result result;
        Pauses pauses;
    } cases[] = {
        {"the other lets go", 3, Result::Held, {100, 200, 400}},
        {"the other keeps it", 0, Result::HeldElsewhere, {100, 200, 400, 800, 1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = std::make_unique<CDBUpdateLock>(m_first);
        ASSERT_EQ(other->TryAcquire(), Result::Held);
        CDBUpdateLock hold(m_second);
        int waits = 0;
        Pauses pauses;
        const Result result = hold.Acquire(
            std::chrono::seconds(3),
            [&](const std::function<void()>& wait) {
                ++waits;
                wait();
            },
            [&](std::chrono::milliseconds pause) {
                pauses.push_back(pause.count());
                if (static_cast<int>(pauses.size()) == c.releaseAtPause)
                    other->Release();
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(hold.IsHeld(), c.result == Result::Held);
    }
}

// A database that cannot be reached: the failure comes at once, with its reason, and nobody waits.
TEST_F(CDBUpdateLockTest, AnUnreachableDatabaseFailsAtOnce)
{
    CdbAPIBase missing("", m_folder.Path("missing.fdb").string());
    CDBUpdateLock hold(missing);
    int waits = 0;
    EXPECT_EQ(hold.Acquire(std::chrono::seconds(3), [&](const std::function<void()>&) { ++waits; }), Result::Failed);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(hold.GetLastError(), L"the database cannot be attached");
}
