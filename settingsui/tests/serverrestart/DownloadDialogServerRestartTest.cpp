// The download dialog against the emulated general logger, its database on the test server, which it takes down
// while the event log is being stored. It kills the instance's server process, so it lives in a test program of
// its own that runs alone.
#include "settingsui/CDialogLoggerReadArchive.h"

#include "database/CdbLoggers.h"
#include "database/EnsureDatabaseFile.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "foundation/CLogger.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Dialog = CDialogLoggerReadArchive;

// The event inserts of the save that reach the server before it goes down.
constexpr int kInsertsBeforeOutage = 4;

class DownloadDialogServerRestartTest : public CApplicationFixture
{
public:
    void SetUp() override
    {
        m_path = (m_server.Folder() / "App.fdb").string();
        std::string error;
        ASSERT_EQ(EnsureDatabaseFile(LoopbackServer::Host(), m_path, LoopbackServer::kAdminUser,
                                     LoopbackServer::kAdminPassword, error),
                  DatabaseFileState::Created)
            << error;
        WriteSettings("[MainDB]\nserver=" + LoopbackServer::Host() + "\ndatabase=" + m_path + "\n");
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        ASSERT_TRUE(LogInAs(L"root"));
        m_device = emulated_test::SynchronisedLogger(m_loggers.GeneralPort());
        ASSERT_NE(nullptr, m_device);
    }

    void TearDown() override
    {
        m_device.reset();
        StopApplication();
    }

    CdbLoggers& Database() { return *App().GetDatabase(); }

    // The rows of `table` as another user of the database finds them, on an attachment of its own.
    std::int64_t CommittedRows(const std::string& table)
    {
        FBC::Database database = m_server.NewConnection(m_path);
        database->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        FBC::Statement count = FBC::StatementFactory(database, transaction);
        count->Execute("select count(*) from " + table);
        std::int64_t rows = -1;
        for (FBC::Row row; count->Fetch(row);)
            row->Get(1, rows);
        transaction->Commit();
        database->Disconnect();
        return rows;
    }

    // Until the restarted server takes an attachment again.
    bool WaitForServer()
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            try {
                CommittedRows("RDB$DATABASE");
                return true;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(200ms);
            }
        }
        return false;
    }

    static void SetPeriod(Dialog& dialog, CTime from, CTime to)
    {
        const QDateTime start = QDateTime::fromSecsSinceEpoch(from);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(to);
        FindByNumber<QDateEdit>(dialog, Dialog::kFromDate)->setDate(start.date());
        FindByNumber<QTimeEdit>(dialog, Dialog::kFromTime)->setTime(start.time());
        FindByNumber<QDateEdit>(dialog, Dialog::kToDate)->setDate(end.date());
        FindByNumber<QTimeEdit>(dialog, Dialog::kToTime)->setTime(end.time());
    }

    static void PressDownload(Dialog& dialog)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
    }

    // A dialog on half a day from the logging start: six events, one every two hours.
    std::unique_ptr<Dialog> OpenDialog()
    {
        const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
        EXPECT_GT(from, 0);
        auto dialog = std::make_unique<Dialog>(m_device.get());
        dialog->show();
        SetPeriod(*dialog, from, from + 12 * 3600);
        return dialog;
    }

    // Takes the server down as the save is about to send its fifth event, so that the first four wait,
    // uncommitted, in the transaction the outage ends; with `restartAtOnce` the server takes attachments again
    // before the save goes on. The connection hands every statement it runs to its own log.
    void StopServerDuringTheEventSave(bool restartAtOnce)
    {
        CLogger& statements = Database().GetConnection().GetLogger();
        statements.SetMinLevel(0);
        statements.SetCallback([this, restartAtOnce](const std::wstring& text) {
            if (m_outage || !m_outageError.empty() || text.find(L"insert into DEVICEHISTORY") == std::wstring::npos
                || ++m_inserts <= kInsertsBeforeOutage)
                return;
            try {
                m_archiveAtOutage = CommittedRows("ARCHDATA");
                m_outage.emplace();
                if (restartAtOnce) {
                    m_outage->Restore();
                    if (!WaitForServer())
                        m_outageError = "the server did not take attachments again within 60 s";
                }
            } catch (const std::exception& error) {
                m_outageError = error.what();
            }
        });
    }

    // Whether the server went down as planned.
    void ExpectOutage()
    {
        Database().GetConnection().GetLogger().SetCallback({});
        EXPECT_EQ("", m_outageError);
        EXPECT_TRUE(m_outage.has_value()) << "the save sent " << m_inserts << " events and the server stayed up";
        EXPECT_GT(m_archiveAtOutage, 0);
    }

    TemporaryServerDatabase m_server;
    std::string m_path;
    CEmulatedLoggers m_loggers;
    std::unique_ptr<CDetectedDevice> m_device;
    std::optional<ServerOutage> m_outage;
    std::string m_outageError;
    std::int64_t m_archiveAtOutage = -1;
    int m_inserts = 0;
};

// The download dialog that takes the server down at the archive's first report after a value was committed, so that
// the rest of the download reaches a save worker that waits for the database.
class OutageDialog : public Dialog
{
public:
    OutageDialog(CDetectedDevice* device, DownloadDialogServerRestartTest& test) : Dialog(device), m_test(test) {}

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        if (done > 0 && !m_test.m_outage && m_test.m_outageError.empty()) {
            try {
                // The save worker commits whenever it has caught up with the download.
                const auto deadline = std::chrono::steady_clock::now() + 60s;
                while (m_test.CommittedRows("ARCHDATA") == 0 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(50ms);
                m_test.m_archiveAtOutage = m_test.CommittedRows("ARCHDATA");
                m_test.m_outage.emplace();
            } catch (const std::exception& error) {
                m_test.m_outageError = error.what();
            }
        }
        return Dialog::OnProgress(done, remaining);
    }

private:
    DownloadDialogServerRestartTest& m_test;
};

// Answers every box with OK and keeps its text.
class RecordingBoxes : public CShellHooks
{
public:
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.push_back(text);
        return QMessageBox::Ok;
    }

    std::vector<QString> boxes;
};

const QString kSucceeded = QStringLiteral("Data is downloaded successfully.");
const char* const kLostConnection =
    "Saving device event log interrupted because of an error connection to the database.";
const char* const kCommitFailed = "Error when saving device event log. Failed to commit the transaction.";

}

TEST_F(DownloadDialogServerRestartTest, ServerDownThroughTheEventSaveStoresNoEventAndTheNextDownloadStoresThemOnce)
{
    StopServerDuringTheEventSave(false);
    std::unique_ptr<Dialog> dialog = OpenDialog();
    Hooks().ExpectBox(QStringLiteral("Error while saving device event log to the database."), QMessageBox::Critical);
    PressDownload(*dialog);
    ExpectOutage();
    if (HasFailure())
        return;

    // Told in plain words while the server was down, and the dialog is idle again and closes.
    EXPECT_EQ(1u, CountLogFile(kLostConnection));
    EXPECT_EQ(0u, CountLogFile(kCommitFailed));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsDownloaded());
    EXPECT_TRUE(FindByNumber<QPushButton>(*dialog, Dialog::kDownload)->isEnabled());
    EXPECT_FALSE(FindByNumber<QPushButton>(*dialog, Dialog::kAbort)->isEnabled());
    EXPECT_FALSE(FindByNumber<QProgressBar>(*dialog, Dialog::kProgress)->isVisible());
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(0, m_device->m_eventRecordsFrom);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog->result());

    // Back up: nothing of the save stayed, and the archive is as its own save committed it.
    ASSERT_NO_THROW(m_outage->Restore());
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";
    EXPECT_EQ(0, CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, CommittedRows("ARCHDATA"));

    // The next download of the same period stores every event once and adds nothing to the archive.
    std::unique_ptr<Dialog> again = OpenDialog();
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(*again);
    EXPECT_EQ(QDialog::Accepted, again->result());
    ASSERT_GT(m_device->m_eventRecords.size(), static_cast<std::size_t>(kInsertsBeforeOutage));
    EXPECT_EQ(static_cast<std::int64_t>(m_device->m_eventRecords.size()), CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, CommittedRows("ARCHDATA"));
}

// Reproduces an Abort that took effect only when the save worker gave up the outage: pressed while the saved values
// wait for a server that is away, it ends the wait at once, though the worker would wait an hour. What was stored
// stays, the message counts what was not, and a second download stores the rest once.
TEST_F(DownloadDialogServerRestartTest, AbortWhileSavingDuringAnOutageEndsTheWaitAndTheNextDownloadCompletes)
{
    const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
    const CTime to = from + 12 * 3600;
    OutageDialog dialog(m_device.get(), *this);
    dialog.SetSaveOutageLimit(std::chrono::hours(1));
    dialog.show();
    SetPeriod(dialog, from, to);
    // Abort as soon as the dialog waits for the save worker.
    auto* status = FindByNumber<QLabel>(dialog, Dialog::kStatus);
    QTimer abortWhenSaving;
    bool pressed = false;
    abortWhenSaving.callOnTimeout([&] {
        if (!pressed && status->text() == QStringLiteral("Saving to database...")) {
            pressed = true;
            QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kAbort), Qt::LeftButton);
        }
    });
    abortWhenSaving.start(10);
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    PressDownload(dialog);
    CShellHooks::Install(&Hooks());
    abortWhenSaving.stop();
    ASSERT_EQ("", m_outageError);
    ASSERT_TRUE(m_outage.has_value());
    ASSERT_GT(m_archiveAtOutage, 0) << "nothing was committed before the outage";
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsDownloaded());

    ASSERT_NO_THROW(m_outage->Restore());
    ASSERT_TRUE(WaitForServer()) << "the server did not take attachments again within 60 s";
    const std::int64_t stored = CommittedRows("ARCHDATA");
    EXPECT_GE(stored, m_archiveAtOutage);

    // A second download of the same period stores the rest; the first message counted exactly that rest.
    std::unique_ptr<Dialog> again = OpenDialog();
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(*again);
    EXPECT_EQ(QDialog::Accepted, again->result());
    const std::int64_t total = CommittedRows("ARCHDATA");
    ASSERT_GT(total, stored);
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(QStringLiteral("Downloading archive interrupted."), boxes.boxes[0]);
    EXPECT_TRUE(boxes.boxes[1].startsWith(QStringLiteral("Error while saving archive: Saving stopped before every "
                                                         "value was stored. %1 values were not stored in the database.")
                                              .arg(total - stored)))
        << boxes.boxes[1].toStdString();
    EXPECT_TRUE(boxes.boxes[1].contains(QStringLiteral(" records up to "))) << boxes.boxes[1].toStdString();
}

// The server restarted between two inserts: the try that lost it is rolled back, the next one attaches again
// and stores the whole log once.
TEST_F(DownloadDialogServerRestartTest, ServerRestartedDuringTheEventSaveIsRiddenOutByTheNextTry)
{
    StopServerDuringTheEventSave(true);
    std::unique_ptr<Dialog> dialog = OpenDialog();
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(*dialog);
    ExpectOutage();
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    EXPECT_EQ(0u, CountLogFile(kLostConnection));
    EXPECT_EQ(0u, CountLogFile(kCommitFailed));
    ASSERT_GT(m_device->m_eventRecords.size(), static_cast<std::size_t>(kInsertsBeforeOutage));
    EXPECT_EQ(static_cast<std::int64_t>(m_device->m_eventRecords.size()), CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, CommittedRows("ARCHDATA"));
}
