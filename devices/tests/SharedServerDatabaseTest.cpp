// Two programs on one database of the test server, each with its own connection on a thread of its own, taking
// two loggers of one new type into the database at the same moment: synchronising them and saving an archive.
#include "comm/CoDevArchRecord.h"
#include "database/CdbLoggers.h"
#include "database/tests/CdbLoggersFixture.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevArchDataSaveTool.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CLogger.h"
#include "foundation/CharacterSetConvertTool.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr CTime kFirstRecord = 1788220800;    // 1 September 2026 00:00 UTC
constexpr std::uint32_t kRecords = 30;

// A flag one thread raises and another waits for, with a generous deadline.
class Signal
{
public:
    void Raise()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 60s, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// One program: its own data-access object on the server database, and its logger of type TL-400/4.00.
struct Program {
    CdbLoggers database;
    std::unique_ptr<CDetectedDevice> logger;
    Signal conflicted;
    Signal finished;
    std::atomic<int> pauses{0};
    bool synchronized = false;
    std::wstring error;
    std::uint32_t stored = 0;
    std::int32_t saveResult = -1;
};

class SharedServerDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RunSchemaScripts(m_server.Database()));
        for (Program* program : {&m_a, &m_b}) {
            program->database.SetServer(LoopbackServer::Host());
            program->database.SetDatabase(m_server.Path());
            ASSERT_TRUE(program->database.Connect());
        }
        m_a.logger = exchange_test::MakeDevice(L"", 1, L"TL-400", L"4.00", 3);
        m_a.logger->SetSerialNumber(L"A-0001");
        m_a.logger->SetLabel(L"Cold room");
        m_b.logger = exchange_test::MakeDevice(L"", 1, L"TL-400", L"4.00", 3);
        m_b.logger->SetSerialNumber(L"B-0001");
        m_b.logger->SetLabel(L"Freezer");
    }

    // Each program, once it has met the other's lock, waits for the other to finish before it tries again; each
    // one that writes the type's variable list waits there until the other has met its lock. So the two meet
    // whatever their order, and neither waits on the clock.
    void Meet(Program& self, Program& other)
    {
        self.database.SetConflictPause([&self, &other](std::chrono::milliseconds) {
            ++self.pauses;
            self.conflicted.Raise();
            other.finished.Wait();
        });
        CLogger& statements = self.database.GetConnection().GetLogger();
        statements.SetMinLevel(0);
        statements.SetCallback([&other, first = true](const std::wstring& text) mutable {
            if (first && text.find(L"insert into DEVVAR") != std::wstring::npos) {
                first = false;
                other.conflicted.Wait();
            }
        });
    }

    // Synchronises the program's logger, then saves an archive of its first logical parameter through a save
    // worker of its own, as a download does.
    void Run(Program& program)
    {
        CDeviceSynchronizeTool tool(program.database);
        CDBLabelDescr label;
        CDBDeviceDescr row;
        program.synchronized = tool.SynchronizeRows(*program.logger, label, row);
        program.error = tool.GetErrorText();
        program.database.GetConnection().GetLogger().SetCallback({});
        program.finished.Raise();
        if (!program.synchronized)
            return;

        CDevice device(row);
        device.LinkDetectedDevice(program.logger.get());
        if (!tool.LoadDeviceLogic(device) || device.m_logic.empty())
            return;
        const CDeviceLogic& logic = device.m_logic.front();
        CDevArchDataSaveTool saver(&device, LoopbackServer::Host(), m_server.Path());
        saver.Start();
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            CoDevArchRecord record;
            record.m_value = i;
            record.m_name = CharacterSetConvertTool::ToMultiByte(logic.GetVariable().m_varName);
            record.m_channel = static_cast<std::uint8_t>(logic.m_devVarIndex);
            record.m_timestamp = CTimeToTimestamp(kFirstRecord + 60 * CTime{i});
            saver.RecordList.PushRecord(record);
        }
        while (saver.RecordList.GetCount() != 0 && saver.IsAlive())
            std::this_thread::sleep_for(10ms);
        saver.StopAndWait();
        device.LinkDetectedDevice(nullptr);
        program.stored = saver.GetStoredCount();
        program.saveResult = saver.GetResultCode();
    }

    std::int32_t Count(const std::string& sql) { return SelectIntegers(m_server.Database(), sql).at(0); }

    CDevMapLibraryFolder m_devMaps;
    CFakeUserInterface m_ui;
    TemporaryServerDatabase m_server;
    Program m_a;
    Program m_b;
};

}  // namespace

// Reproduces a failed download: the second program's write of the new type met the first one's and was reported as
// an error. Now it waits for the other, takes what that one stored, and nothing is stored twice.
TEST_F(SharedServerDatabaseTest, TwoLoggersOfOneNewTypeAreTakenInAtOnceAndTheTypeIsStoredOnce)
{
    Meet(m_a, m_b);
    Meet(m_b, m_a);
    std::thread a([this] { Run(m_a); });
    std::thread b([this] { Run(m_b); });
    a.join();
    b.join();

    for (const Program* program : {&m_a, &m_b}) {
        SCOPED_TRACE(CharacterSetConvertTool::ToMultiByte(program->logger->GetSerialNumber()));
        EXPECT_TRUE(program->synchronized) << CharacterSetConvertTool::ToMultiByte(program->error);
        EXPECT_EQ(program->saveResult, CDevArchDataSaveTool::kResultSuccess);
        EXPECT_EQ(program->stored, kRecords);
    }
    EXPECT_GT(m_a.pauses + m_b.pauses, 0) << "the two programs never met";
    EXPECT_EQ(Count("select count(*) from SUPDEVTYPE"), 1);
    EXPECT_EQ(Count("select count(*) from SUPDEVTYPE where HAS_VARS = 1 and HAS_TEMPLATE = 1"), 1);
    // One variable list and one template, as a single program stores them.
    const std::int32_t variables = Count("select count(*) from DEVVAR");
    EXPECT_GT(variables, 0);
    EXPECT_EQ(Count("select count(distinct VARNAME) from DEVVAR"), variables);
    EXPECT_EQ(Count("select count(*) from (select DEVVAR_ID, DEVVAR_INDEX from DEVTEMPLATE "
                    "group by DEVVAR_ID, DEVVAR_INDEX having count(*) > 1)"),
              0);
    EXPECT_EQ(Count("select count(*) from DEVICE where HAS_LOGIC = 1"), 2);
    EXPECT_EQ(Count("select count(*) from DEVICELOGIC where DEVICE_ID = (select ID from DEVICE where SERIAL_NO = 'A-0001')"),
              Count("select count(*) from DEVICELOGIC where DEVICE_ID = (select ID from DEVICE where SERIAL_NO = 'B-0001')"));
    EXPECT_EQ(Count("select count(*) from LABEL"), 2);
    EXPECT_EQ(Count("select count(*) from DEVICELABEL where ISACTIVE = 1"), 2);
    EXPECT_EQ(Count("select count(*) from ARCHDATA"), static_cast<std::int32_t>(2 * kRecords));
}
