// The download dialog against the emulated general logger, its database on the test server, which it takes down
// while the event log is being stored. It kills the instance's server process, so it lives in a test program of
// its own that runs alone.
#include "settingsui/tests/CServerDownloadFixture.h"

#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "foundation/CLogger.h"
#include "settingsui/tests/DownloadDialogTestSupport.h"
#include "testing/firebird/LoopbackServer.h"

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Dialog = CDialogLoggerReadArchive;

// The event inserts of the save that reach the server before it goes down.
constexpr int kInsertsBeforeOutage = 4;

class DownloadDialogServerRestartTest : public CServerDownloadFixture
{
public:
    CdbLoggers& Database() { return *App().GetDatabase(); }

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
        SetDownloadPeriod(*dialog, from, from + 12 * 3600);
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
                m_archiveAtOutage = m_database->CommittedRows("ARCHDATA");
                m_outage.emplace();
                if (restartAtOnce) {
                    m_outage->Restore();
                    if (!m_database->WaitForServer())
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

    std::optional<ServerOutage> m_outage;
    std::string m_outageError;
    std::int64_t m_archiveAtOutage = -1;
    int m_inserts = 0;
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
    Hooks().ExpectBox(QStringLiteral("Error while saving device event log to the database.\nThe database does not answer."),
                      QMessageBox::Critical);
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
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    EXPECT_EQ(0, m_database->CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, m_database->CommittedRows("ARCHDATA"));

    // The next download of the same period stores every event once and adds nothing to the archive.
    std::unique_ptr<Dialog> again = OpenDialog();
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(*again);
    EXPECT_EQ(QDialog::Accepted, again->result());
    ASSERT_GT(m_device->m_eventRecords.size(), static_cast<std::size_t>(kInsertsBeforeOutage));
    EXPECT_EQ(static_cast<std::int64_t>(m_device->m_eventRecords.size()),
              m_database->CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, m_database->CommittedRows("ARCHDATA"));
}

namespace {

using Clock = std::chrono::steady_clock;

// Where the download is when the test acts.
enum class Phase {
    Reading,                // Abort while the archive is read
    Saving,                 // Abort while the read records are saved
    ReadingServerLost,      // Abort while the archive is read and the save waits for a server that is down
    SavingServerLost,       // Abort while the read records wait for a server that is down
    EventLog,               // Abort while the event log is read
    KilledMidSave,          // the server killed while the records are saved, and back at once; no Abort
};

// The download dialog of a test that acts at chosen moments: `onReport` runs on the exchange worker's thread at
// each progress report before the dialog's own handling, `watch` on the window's thread. HoldUntilStopped, called
// from `onReport`, keeps the read at that report until Abort was pressed, as a read still running would. `savedAt`
// is the moment the bar of the save came to its end, taken when it does.
class ActingDialog : public WatchedDialog
{
public:
    explicit ActingDialog(CDetectedDevice* device) : WatchedDialog(device)
    {
        auto* status = findChild<QLabel*>(QString::number(kStatus));
        auto* bar = findChild<QProgressBar*>(QString::number(kProgress));
        connect(bar, &QProgressBar::valueChanged, this, [this, status](int value) {
            if (value == 100 && status->text() == QStringLiteral("Saving to database...") && !savedAt)
                savedAt = Clock::now();
        });
    }

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        if (onReport)
            onReport(done);
        return Dialog::OnProgress(done, remaining);
    }

    void HoldUntilStopped()
    {
        held = true;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!IsStopRequested() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void PressAbort()
    {
        abortAt = Clock::now();
        WatchedDialog::PressAbort();
    }

    std::function<void(std::uint32_t done)> onReport;
    std::atomic<bool> held{false};
    std::optional<Clock::time_point> abortAt;
    std::optional<Clock::time_point> savedAt;
};

// What a box adds when a download stored part of the period: the stored records and the last one's time.
QString StoredSummary(const std::map<CTime, std::int64_t>& minutes)
{
    if (minutes.empty())
        return {};
    return QStringLiteral("\n%1 records up to %2 were stored in the database; downloading the same period again "
                          "completes the rest.")
        .arg(minutes.size())
        .arg(QDateTime::fromSecsSinceEpoch(minutes.rbegin()->first).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

}

// Reproduces an Abort that stopped the save part-way through a record (a minute with fewer values than channels),
// one that took effect only when the save worker gave a lost server up, 45 s later, and one that threw away the
// records already read while the server was up. Abort at every phase of a download, with the server up, down, or
// killed and back: with the server up every record read is stored and the dialog ends within 2 s of the end of
// that save; with the server down it ends within 2 s of the press; every stored minute has all its channels, the
// closing box counts the stored records as the database has them and, where the whole period was read, the records
// read but not stored; the next download of the period completes it and doubles nothing. The save is slowed down
// by a trigger, so that it lags behind the read as over a slow network.
TEST_F(DownloadDialogServerRestartTest, AbortAtEveryPhaseStoresWholeRecordsOnlyAndTheNextDownloadCompletes)
{
    const struct {
        const char* name;
        Phase phase;
        QString box;    // the first box, without what it counts
    } cases[] = {
        {"reading", Phase::Reading, QStringLiteral("Downloading archive interrupted.")},
        {"saving", Phase::Saving, QStringLiteral("Downloading archive interrupted.")},
        {"reading, server down", Phase::ReadingServerLost, QStringLiteral("Downloading archive interrupted.")},
        {"saving, server down", Phase::SavingServerLost, QStringLiteral("Downloading archive interrupted.")},
        {"event log", Phase::EventLog, QStringLiteral("Downloading device event log interrupted.")},
        {"server killed while saving", Phase::KilledMidSave, kSucceeded},
    };
    m_database->SlowDownArchiveInserts();
    const CTime start = FirstRecordTime(*m_device);
    ASSERT_GT(start, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Six hours of their own for every case, an hour apart: with a logging start on a whole minute the last
        // record of one case's period would be the first of the next one's, stored before that case counts it.
        const CTime from = start + static_cast<CTime>(i) * 7 * 3600;
        const CTime to = from + 6 * 3600;
        const std::int64_t events = m_database->CommittedRows("DEVICEHISTORY");

        std::optional<ServerOutage> outage;
        std::string outageError;
        bool killed = false;
        // The records read when the read was held.
        std::uint32_t heldAt = 0;
        bool readEnded = false;
        ActingDialog dialog(m_device.get());
        // Far longer than any test runs: only the server's return or Abort ends the save's wait.
        dialog.SetSaveOutageLimit(std::chrono::hours(1));
        dialog.show();
        SetDownloadPeriod(dialog, from, to);
        dialog.onReport = [&](std::uint32_t done) {
            const bool lost = c.phase == Phase::ReadingServerLost || c.phase == Phase::SavingServerLost;
            if (done >= 200 && lost && !outage && outageError.empty()) {
                try {
                    // Once the save has committed something: what it holds then waits for the server.
                    const auto deadline = Clock::now() + std::chrono::seconds(60);
                    while (StoredMinutes(from - 1, to).empty() && Clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    outage.emplace();
                } catch (const std::exception& error) {
                    outageError = error.what();
                }
            }
            const bool holdRead = c.phase == Phase::Reading || c.phase == Phase::ReadingServerLost;
            if ((holdRead && done >= 200 && !dialog.held) || (c.phase == Phase::EventLog && done == 0)) {
                heldAt = done;
                dialog.HoldUntilStopped();
            }
        };
        dialog.watch = [&](const QString& status, int bar) {
            if (dialog.abortAt || killed)
                return;
            const bool saving = status == QStringLiteral("Saving to database...") && bar >= 10;
            switch (c.phase) {
            case Phase::Reading:
            case Phase::ReadingServerLost:
            case Phase::EventLog:
                if (dialog.held)
                    dialog.PressAbort();
                break;
            case Phase::Saving:
                if (saving)
                    dialog.PressAbort();
                break;
            case Phase::SavingServerLost:
                // The save waits for the server once the read has ended (the status says "Saving to database..."
                // first), and says that the database does not answer; it says so during the read as well, where
                // Abort would stop the read.
                if (status == QStringLiteral("Saving to database..."))
                    readEnded = true;
                if (readEnded
                    && (status == QStringLiteral("Saving to database...")
                        || status == QStringLiteral("The database does not answer. Trying to reach it again..."))
                    && outage)
                    dialog.PressAbort();
                break;
            case Phase::KilledMidSave:
                if (saving) {
                    killed = true;
                    try {
                        LoopbackServer::KillServerProcess();
                    } catch (const std::exception& error) {
                        outageError = error.what();
                    }
                }
                break;
            }
        };
        TimedBoxes boxes;
        CShellHooks::Install(&boxes);
        PressDownload(dialog);
        CShellHooks::Install(&Hooks());
        dialog.watch = {};
        ASSERT_EQ("", outageError);
        if (outage) {
            ASSERT_NO_THROW(outage->Restore());
            ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
        }

        // Ended within 2 s of Abort, with one box.
        ASSERT_EQ(1u, boxes.boxes.size());
        const auto& [text, at] = boxes.boxes[0];
        if (c.phase == Phase::KilledMidSave) {
            EXPECT_TRUE(killed);
            EXPECT_EQ(QDialog::Accepted, dialog.result());
        } else {
            ASSERT_TRUE(dialog.abortAt.has_value()) << "Abort was never pressed";
            if (c.phase == Phase::Reading || c.phase == Phase::Saving) {
                ASSERT_TRUE(dialog.savedAt.has_value()) << "the save was never seen at its end";
                EXPECT_LE(at - std::max(*dialog.abortAt, *dialog.savedAt), std::chrono::seconds(2));
            } else {
                EXPECT_LE(at - *dialog.abortAt, std::chrono::seconds(2));
            }
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(events, m_database->CommittedRows("DEVICEHISTORY"));
        }

        // Whole minutes only, counted as the database has them.
        const std::map<CTime, std::int64_t> stored = StoredMinutes(from - 1, to);
        ASSERT_FALSE(stored.empty());
        for (const auto& [minute, rows] : stored)
            EXPECT_EQ(4, rows) << "minute " << minute;
        std::uint32_t notStored = 0;
        if (c.phase == Phase::EventLog || c.phase == Phase::KilledMidSave) {
            EXPECT_EQ(c.box, text);
        } else {
            const QString counted = c.box + StoredSummary(stored);
            ASSERT_TRUE(text.startsWith(counted))
                << text.toStdString() << "\nThe database holds " << stored.size() << " minutes, "
                << stored.begin()->first << " to " << stored.rbegin()->first;
            const QString rest = text.mid(counted.size());
            const QString notStoredLine = QStringLiteral(" records read from the data logger were not stored in the "
                                                         "database.");
            if (!rest.isEmpty()) {
                ASSERT_TRUE(rest.startsWith(QStringLiteral("\n")) && rest.endsWith(notStoredLine))
                    << text.toStdString();
                notStored = rest.mid(1, rest.size() - 1 - notStoredLine.size()).toUInt();
                EXPECT_GT(notStored, 0u) << text.toStdString();
            }
            // Saved while the server was down: something waited for it and was counted. With the server up every
            // record read was stored: those read before the held read's Abort, and the whole period once it was read.
            if (c.phase == Phase::SavingServerLost) {
                EXPECT_GT(notStored, 0u) << text.toStdString();
            }
            if (c.phase == Phase::Reading || c.phase == Phase::Saving) {
                EXPECT_EQ(0u, notStored) << text.toStdString();
            }
            if (c.phase == Phase::Reading) {
                EXPECT_EQ(heldAt, stored.size());
            }
        }

        // The next download of the period completes it, every minute once with all its channels.
        if (c.phase != Phase::KilledMidSave) {
            ExpectDownloadSucceeds(Hooks(), *m_device, from, to);
        }
        const std::map<CTime, std::int64_t> all = StoredMinutes(from - 1, to);
        ASSERT_NO_FATAL_FAILURE(ExpectWholePeriod(all, from, to));
        // Where the whole period was read, the first box counted every record it did not store.
        if (c.phase == Phase::Saving || c.phase == Phase::SavingServerLost) {
            EXPECT_EQ(all.size(), stored.size() + notStored);
        }
    }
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
    EXPECT_EQ(static_cast<std::int64_t>(m_device->m_eventRecords.size()),
              m_database->CommittedRows("DEVICEHISTORY"));
    EXPECT_EQ(m_archiveAtOutage, m_database->CommittedRows("ARCHDATA"));
}
