// A logger's settings written while the program's database server restarts or stays down: what the database keeps
// of the change (the logging period and the user events). It kills the test instance's server process, so it lives
// in a test program of its own that runs alone.
#include "settingsui/tests/CServerDownloadFixture.h"

#include "app/shell/CShellHooks.h"
#include "database/CoFBC.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "foundation/ResourceStrings.h"
#include "testing/firebird/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kWriteDone = QStringLiteral("Task 'Write settings' completed successfully.");

// Answers every box with OK and keeps its text and icon; the box of the written settings takes the server down
// first when asked to, as a server lost between the logger's write and the database's.
class OutageAtTheWriteBox : public CShellHooks
{
public:
    explicit OutageAtTheWriteBox(bool takeDown) : m_takeDown(takeDown) {}

    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.emplace_back(text, icon);
        if (m_takeDown && text == kWriteDone && !outage)
            outage = std::make_unique<ServerOutage>();
        return QMessageBox::Ok;
    }

    std::vector<std::pair<QString, QMessageBox::Icon>> boxes;
    std::unique_ptr<ServerOutage> outage;

private:
    const bool m_takeDown;
};

class LoggerSettingsServerRestartTest : public CServerDownloadFixture
{
protected:
    void SetUp() override
    {
        CServerDownloadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Past the probe interval at once, as after a while of idleness.
        App().GetDatabase()->GetConnection().SetProbeInterval(std::chrono::milliseconds(0));
        m_periods = Periods();
    }

    void TearDown() override
    {
        CShellHooks::Install(&Hooks());
        CServerDownloadFixture::TearDown();
    }

    // Writes the logger's settings with the logging period doubled, as the settings dialog's OK does.
    bool WriteNewPeriod(CShellHooks& hooks)
    {
        CDeviceProfile profile = *m_device->GetProfile();
        profile.Body.Period = static_cast<std::uint16_t>(profile.Body.Period * 2);
        CShellHooks::Install(&hooks);
        const bool written = CDeviceExchangeService().WriteSettings(*m_device, profile);
        CShellHooks::Install(&Hooks());
        return written;
    }

    std::int64_t Periods() const
    {
        return m_database->CommittedRows("ARCHPERIOD where DEVICE_ID = " + std::to_string(m_device->m_device->m_id));
    }

    std::int64_t CountEvents(const std::string& name) const
    {
        return m_database->CommittedRows("EVENTLOG e join ACTIONS a on a.ID = e.ACTION_ID where a.NAME = '" + name +
                                         "'");
    }

    static QString Text(std::uint32_t id, const std::wstring& argument)
    {
        return QString::fromStdWString(FormatResourceString(id, argument));
    }

    std::int64_t m_periods = 0;
};

// Reproduces the first change after a restart that failed and lost its user events: the new period and both events
// are stored once.
TEST_F(LoggerSettingsServerRestartTest, SettingsChangedRightAfterARestartAreStoredOnceWithTheirEvents)
{
    ASSERT_NO_THROW(LoopbackServer::KillServerProcess());
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";

    OutageAtTheWriteBox boxes(false);
    ASSERT_TRUE(WriteNewPeriod(boxes));
    ASSERT_EQ(1u, boxes.boxes.size()) << boxes.boxes.back().first.toStdString();
    EXPECT_EQ(kWriteDone, boxes.boxes[0].first);
    EXPECT_EQ(m_periods + 1, Periods());
    EXPECT_EQ(1, CountEvents("ARCH_PERIOD"));
    EXPECT_EQ(1, CountEvents("LOGGER_CONFIG"));
}

// The server lost between the logger's write and the database's: each part the database did not take says so, and
// once the server is back nothing of the change appears in it.
TEST_F(LoggerSettingsServerRestartTest, SettingsWrittenWhileTheServerIsDownSayWhatWasNotStored)
{
    const std::wstring serial = m_device->GetSerialNumber();
    OutageAtTheWriteBox boxes(true);
    EXPECT_TRUE(WriteNewPeriod(boxes));
    ASSERT_NE(nullptr, boxes.outage);
    const QString noAnswer = QStringLiteral("\n") + QString::fromStdWString(LoadResourceString(41308));
    const std::vector<std::pair<QString, QMessageBox::Icon>> expected = {
        {kWriteDone, QMessageBox::Information},
        {Text(46616, LoadResourceString(41018)) + noAnswer, QMessageBox::Warning},
        {Text(41302, serial) + noAnswer, QMessageBox::Critical},
        {Text(46616, LoadResourceString(41019)) + noAnswer, QMessageBox::Warning},
    };
    EXPECT_EQ(expected, boxes.boxes);

    boxes.outage->Restore();
    boxes.outage.reset();
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    EXPECT_EQ(m_periods, Periods());
    EXPECT_EQ(0, CountEvents("ARCH_PERIOD"));
    EXPECT_EQ(0, CountEvents("LOGGER_CONFIG"));
}

}  // namespace
