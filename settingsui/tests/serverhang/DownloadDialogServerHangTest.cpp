// The download dialog against the emulated general logger while its database server stops answering in the middle of
// the archive save (the server's process stopped with SIGSTOP: the connection stays open and nothing answers), as a
// frozen server or a cut cable between a lab PC and a shared server does. On a server instance of the test program's
// own, which it stops and continues.
#include "settingsui/tests/CServerDownloadFixture.h"

#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/tests/DownloadDialogTestSupport.h"
#include "testing/firebird/CServerStopper.h"
#include "testing/firebird/OwnLoopbackServer.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Dialog = CDialogLoggerReadArchive;

// The bound the tests give the program in settings.ini.
constexpr auto kBound = 2s;
const QString kSaving = QStringLiteral("Saving to database...");
const QString kNoAnswer = QStringLiteral("The database does not answer. Trying to reach it again...");
const QString kSucceeded = QStringLiteral("Data is downloaded successfully.");
const QString kInterrupted = QStringLiteral("Downloading archive interrupted.");
const QString kSaveError = QStringLiteral("Error while saving archive: Error during operation or no connection with "
                                          "the database.");

class DownloadDialogServerHangTest : public CServerDownloadFixture
{
public:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

protected:
    DownloadDialogServerHangTest()
        : CServerDownloadFixture("server_answer_seconds=" + std::to_string(kBound.count()) + "\n")
    {
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
};

std::unique_ptr<OwnLoopbackServer> DownloadDialogServerHangTest::s_server;

// The records a box says were stored, were not, and were sent without the database confirming them: the
// interruption's lines, or the save error's counts.
struct Counted {
    std::uint32_t stored = 0;
    std::uint32_t notStored = 0;
    std::uint32_t unconfirmed = 0;
};

// The integers of the first `columns` columns of every row `select` gives, as another user of the database finds
// them.
std::vector<std::vector<std::int64_t>> IntegerRows(const ProgramServerDatabase& database, const std::string& select,
                                                   int columns)
{
    FBC::Database connection = database.NewConnection();
    connection->Connect();
    FBC::Transaction transaction = FBC::TransactionFactory(connection, 0, 0, 1, 0);
    transaction->Start();
    FBC::Statement statement = FBC::StatementFactory(connection, transaction);
    statement->Execute(select);
    std::vector<std::vector<std::int64_t>> rows;
    for (FBC::Row row; statement->Fetch(row);) {
        std::vector<std::int64_t>& values = rows.emplace_back(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row->Get(column + 1, values[static_cast<std::size_t>(column)]);
    }
    transaction->Commit();
    connection->Disconnect();
    return rows;
}

Counted CountsOf(const QString& box)
{
    const auto number = [&box](const QString& pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(box);
        return match.hasMatch() ? match.captured(1).toUInt() : 0u;
    };
    Counted counted;
    counted.stored = number(QStringLiteral("(\\d+) records up to .* were stored in the database"));
    counted.notStored = number(QStringLiteral("(\\d+) records (?:read from the data logger )?were not stored in the "
                                              "database"));
    counted.unconfirmed = number(QStringLiteral("(\\d+) records (?:read from the data logger )?were sent to the "
                                                "database, which did not confirm that they were stored"));
    return counted;
}

}  // namespace

// Reproduces a download dialog that showed "Saving to database... 0%" for as long as the server was stopped, with
// an Abort that did nothing. The server stops answering while the read records are saved, or while the logger is
// still being read (the save keeps up with the read then); the dialog then either is aborted, a second after the stop
// or once it has said that the database does not answer, or left alone: it says that the database does not answer
// within the bound and a second, and goes on when the server is continued, or ends with the lost-server box once its
// outage limit has passed. Every end counts what was stored and what was not, the database holds whole records only,
// and the next download of the period completes it with nothing doubled.
TEST_F(DownloadDialogServerHangTest, AServerThatStopsAnsweringDuringTheSaveEndsOrGoesOnWithWholeRecords)
{
    enum class Act { AbortAfterASecond, AbortWhenTold, ContinueWhenTold, LeaveAlone };
    const struct {
        const char* name;
        bool duringRead;
        Act act;
    } cases[] = {
        {"Abort a second after the stop", false, Act::AbortAfterASecond},
        {"Abort once the dialog said that the database does not answer", false, Act::AbortWhenTold},
        {"continued once the dialog said that the database does not answer", false, Act::ContinueWhenTold},
        {"stopped during the read, continued once the dialog said so", true, Act::ContinueWhenTold},
        {"left alone until the outage limit", false, Act::LeaveAlone},
    };
    const QString downloading = QStringLiteral("Downloading archive ...");
    // The read held at its progress reports while the test says so, as a slow line holds it: the server stops and
    // the dialog tells it while the logger is still being read.
    class HeldReadDialog : public WatchedDialog
    {
    public:
        using WatchedDialog::WatchedDialog;
        bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
        {
            held.wait(true);
            return WatchedDialog::OnProgress(done, remaining);
        }
        void Release()
        {
            held = false;
            held.notify_all();
        }
        std::atomic<bool> held{false};
    };
    // The save lags behind the read, as over a slow network, so the read ends long before the save.
    m_database->SlowDownArchiveInserts();
    const CTime start = FirstRecordTime(*m_device);
    ASSERT_GT(start, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Six hours of their own for every case, an hour apart, each from a record's time, so that every record the
        // download stores lies within the period the case counts.
        const CTime from = start + static_cast<CTime>(i) * 7 * 3600;
        const CTime to = from + 6 * 3600;

        std::optional<Clock::time_point> stoppedAt;
        std::optional<Clock::time_point> toldAt;
        std::optional<Clock::time_point> abortAt;
        // The status shown last before the dialog said that the database does not answer.
        QString before;
        CServerStopper stopper(*s_server);
        HeldReadDialog dialog(m_device.get());
        dialog.SetSaveOutageLimit(c.act == Act::LeaveAlone ? 4s : 1h);
        dialog.show();
        SetDownloadPeriod(dialog, from, to);
        dialog.watch = [&](const QString& status, int bar) {
            const Clock::time_point now = Clock::now();
            if (!stoppedAt) {
                const bool stopNow = c.duringRead ? status == downloading && bar >= 1 : status == kSaving && bar >= 10;
                if (stopNow && stopper.StopError().empty()) {
                    dialog.held = c.duringRead;
                    stopper.StopNow();
                    if (stopper.IsStopped())
                        stoppedAt = now;
                    else
                        dialog.Release();
                }
                return;
            }
            if (status == kNoAnswer && !toldAt)
                toldAt = now;
            if (!toldAt)
                before = status;
            // Held until told, or for long past the time it should have been told.
            if (dialog.held && (toldAt || now - *stoppedAt >= 10 * kBound))
                dialog.Release();
            const bool abortNow = c.act == Act::AbortAfterASecond ? now - *stoppedAt >= 1s
                                                                  : c.act == Act::AbortWhenTold && toldAt.has_value();
            if (abortNow && !abortAt) {
                abortAt = now;
                dialog.PressAbort();
            }
            if (c.act == Act::ContinueWhenTold && toldAt)
                stopper.Continue();
        };
        TimedBoxes boxes;
        CShellHooks::Install(&boxes);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
        CShellHooks::Install(&Hooks());
        dialog.watch = {};
        const bool stillStopped = stopper.IsStopped();
        stopper.Continue();
        // A server continued on a busy machine may take a while before it takes connections again.
        ASSERT_TRUE(m_database->WaitForServer()) << "the continued server takes no connection";
        ASSERT_EQ("", stopper.StopError());
        ASSERT_TRUE(stoppedAt.has_value()) << "the save was never seen running";
        ASSERT_EQ(1u, boxes.boxes.size());
        const auto& [text, at] = boxes.boxes[0];
        const std::map<CTime, std::int64_t> stored = StoredMinutes(from, to);
        for (const auto& [minute, rows] : stored)
            EXPECT_EQ(4, rows) << "minute " << minute;
        const Counted counted = CountsOf(text);

        switch (c.act) {
        case Act::AbortAfterASecond:
        case Act::AbortWhenTold:
            ASSERT_TRUE(abortAt.has_value()) << "Abort was never pressed";
            EXPECT_LE(at - *abortAt, 2s) << "the dialog ended " << (at - *abortAt) / 1ms << " ms after Abort";
            EXPECT_TRUE(text.startsWith(kInterrupted)) << text.toStdString();
            EXPECT_TRUE(dialog.isVisible());
            break;
        case Act::ContinueWhenTold:
            ASSERT_TRUE(toldAt.has_value()) << "the dialog never said that the database does not answer";
            EXPECT_FALSE(stillStopped);
            EXPECT_EQ(kSucceeded, text);
            EXPECT_EQ(QDialog::Accepted, dialog.result());
            break;
        case Act::LeaveAlone:
            ASSERT_TRUE(toldAt.has_value()) << "the dialog never said that the database does not answer";
            EXPECT_TRUE(stillStopped);
            EXPECT_TRUE(text.startsWith(kSaveError)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\nThe database does not answer.\n"))) << text.toStdString();
            EXPECT_TRUE(dialog.isVisible());
            break;
        }
        if (toldAt) {
            EXPECT_LE(*toldAt - *stoppedAt, kBound + 1s)
                << "told " << (*toldAt - *stoppedAt) / 1ms << " ms after the server stopped";
            // Told while the logger was still being read, not only once the read had ended.
            if (c.duringRead) {
                EXPECT_EQ(downloading, before);
            }
        }
        if (c.act != Act::ContinueWhenTold) {
            // The database holds the records the box says were stored, and may hold those of a commit the continued
            // server carried out after its answer was lost; the records read are the whole period, the stored, the
            // not stored and the unconfirmed ones.
            EXPECT_LE(counted.stored, stored.size()) << text.toStdString();
            EXPECT_LE(stored.size(), counted.stored + counted.unconfirmed) << text.toStdString();
            EXPECT_GT(counted.notStored, 0u) << text.toStdString();
            ExpectDownloadSucceeds(Hooks(), *m_device, from, to);
            ExpectWholePeriod(StoredMinutes(from, to), from, to);
            EXPECT_EQ(StoredMinutes(from, to).size(), counted.stored + counted.notStored + counted.unconfirmed)
                << text.toStdString();
        } else {
            ExpectWholePeriod(StoredMinutes(from, to), from, to);
        }
    }
}

// Reproduces the box of an Abort pressed while the server was stopped just after a commit of the save went out: it
// counted that commit's records as not stored, though the server, once continued, may carry the commit out. The
// server holds the first commit of archive values after the read has ended, until the test releases it, and the
// test stops it there and presses Abort. The box counts the held commit's records apart, as records the database did
// not confirm; the database then holds them or not, and the next download of the period completes it with nothing
// doubled.
TEST_F(DownloadDialogServerHangTest, AbortWithACommitSentAndUnansweredCountsItsRecordsAsUnconfirmed)
{
    m_database->SlowDownArchiveInserts();
    m_database->Execute("create table HOLD_ARMED (ARMED integer)");
    m_database->Execute("create table HOLD_RELEASED (RELEASED integer)");
    m_database->Execute("create table HELD_COMMIT (VALUES_IN_COMMIT bigint, ATTACHMENT_ID bigint)");
    for (const char* table : {"HOLD_ARMED", "HOLD_RELEASED", "HELD_COMMIT"})
        m_database->Execute(std::string("grant all on ") + table + " to public");
    m_database->Execute("create trigger COUNT_ARCHIVE_VALUES for ARCHDATA after insert as begin "
                        "rdb$set_context('USER_TRANSACTION', 'ARCHIVE_VALUES', "
                        "coalesce(cast(rdb$get_context('USER_TRANSACTION', 'ARCHIVE_VALUES') as integer), 0) + 1); "
                        "end");
    // Held until released, and at most a minute should the test never release it.
    m_database->Execute("create trigger HOLD_AN_ARCHIVE_COMMIT on transaction commit as "
                        "declare variable archiveValues integer; declare variable since timestamp; begin "
                        "archiveValues = rdb$get_context('USER_TRANSACTION', 'ARCHIVE_VALUES'); "
                        "if (archiveValues is not null and exists (select 1 from HOLD_ARMED) "
                        "and not exists (select 1 from HELD_COMMIT)) then begin "
                        "in autonomous transaction do "
                        "insert into HELD_COMMIT values (:archiveValues, current_connection); "
                        "since = cast('NOW' as timestamp); "
                        "while (not exists (select 1 from HOLD_RELEASED) "
                        "and datediff(second from since to cast('NOW' as timestamp)) < 60) do since = since; "
                        "end end");
    // The values of the held commit and its attachment, once the server holds it.
    const auto heldCommit = [this]() -> std::optional<std::vector<std::int64_t>> {
        const auto rows = IntegerRows(*m_database, "select VALUES_IN_COMMIT, ATTACHMENT_ID from HELD_COMMIT", 2);
        return rows.empty() ? std::nullopt : std::optional(rows.front());
    };
    const CTime from = FirstRecordTime(*m_device);
    ASSERT_GT(from, 0);
    const CTime to = from + 6 * 3600;

    CServerStopper stopper(*s_server);
    std::optional<std::vector<std::int64_t>> held;
    bool armed = false;
    WatchedDialog dialog(m_device.get());
    dialog.show();
    SetDownloadPeriod(dialog, from, to);
    dialog.watch = [&](const QString& status, int bar) {
        if (held)
            return;
        // The read has ended and the save lags behind it: more commits are to come.
        if (!armed) {
            armed = status == kSaving && bar >= 10;
            if (armed)
                m_database->Execute("insert into HOLD_ARMED values (1)");
            return;
        }
        held = heldCommit();
        if (!held)
            return;
        stopper.StopNow();
        if (stopper.IsStopped())
            dialog.PressAbort();
        else
            m_database->Execute("insert into HOLD_RELEASED values (1)");
    };
    TimedBoxes boxes;
    CShellHooks::Install(&boxes);
    QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
    CShellHooks::Install(&Hooks());
    dialog.watch = {};
    stopper.Continue();
    // A server continued on a busy machine may take a while before it takes connections again.
    ASSERT_TRUE(m_database->WaitForServer()) << "the continued server takes no connection";
    ASSERT_EQ("", stopper.StopError());
    ASSERT_TRUE(held.has_value()) << "no commit of archive values came once the read had ended";
    m_database->Execute("insert into HOLD_RELEASED values (1)");

    ASSERT_EQ(1u, boxes.boxes.size());
    const QString& text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith(kInterrupted)) << text.toStdString();
    const Counted counted = CountsOf(text);
    const auto [values, attachment] = std::pair((*held)[0], (*held)[1]);
    ASSERT_GT(values, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(values / 4), counted.unconfirmed) << text.toStdString();

    // Once the server is done with the held commit's attachment, it holds its records or none of them.
    const std::string heldAttachment =
        "select MON$ATTACHMENT_ID from MON$ATTACHMENTS where MON$ATTACHMENT_ID = " + std::to_string(attachment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IntegerRows(*m_database, heldAttachment, 1).empty(); }, 30000));
    const std::size_t stored = StoredMinutes(from, to).size();
    EXPECT_TRUE(stored == counted.stored || stored == counted.stored + counted.unconfirmed)
        << stored << " records stored; " << text.toStdString();
    ExpectDownloadSucceeds(Hooks(), *m_device, from, to);
    ExpectWholePeriod(StoredMinutes(from, to), from, to);
    EXPECT_EQ(StoredMinutes(from, to).size(), counted.stored + counted.notStored + counted.unconfirmed)
        << text.toStdString();
}

// Reproduces a window frozen on the user-interface thread for as long as the server was stopped: the event log is
// saved there in one transaction, and the server stops answering after its fourth insert. The save ends once the
// bound has passed, with the box and the log line of a lost server, stores none of the events, and the next download
// stores each once.
TEST_F(DownloadDialogServerHangTest, TheEventSaveOnTheWindowsThreadEndsAsForALostServer)
{
    const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
    ASSERT_GT(from, 0);
    CServerStopper stopper(*s_server);
    stopper.StopAtStatement(App().GetDatabase()->GetConnection().GetLogger(), L"insert into DEVICEHISTORY", 5);
    Dialog dialog(m_device.get());
    dialog.show();
    SetDownloadPeriod(dialog, from, from + 12 * 3600);
    Hooks().ExpectBox(QStringLiteral("Error while saving device event log to the database.\nThe database does not answer."),
                      QMessageBox::Critical);
    QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
    ASSERT_EQ("", stopper.StopError());
    ASSERT_TRUE(stopper.IsStopped()) << "the save sent fewer than five events";
    stopper.Continue();
    // A server continued on a busy machine may take a while before it takes connections again.
    ASSERT_TRUE(m_database->WaitForServer()) << "the continued server takes no connection";

    EXPECT_EQ(1u, CountLogFile("Saving device event log interrupted because of an error connection to the database."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(0, m_database->CommittedRows("DEVICEHISTORY"));

    ExpectDownloadSucceeds(Hooks(), *m_device, from, from + 12 * 3600);
    ASSERT_GT(m_device->m_eventRecords.size(), 4u);
    EXPECT_EQ(static_cast<std::int64_t>(m_device->m_eventRecords.size()),
              m_database->CommittedRows("DEVICEHISTORY"));
}

// Reproduces an archive download that could not load the logger's logical parameters from a server that had stopped
// answering, whose box "Error while saving archive" gave no reason. The read of the variable list meets a stopped
// server, or a server that answers with an error: both boxes (the load's and the dialog's) say that the database does
// not answer in the first case only, and nothing is stored.
TEST_F(DownloadDialogServerHangTest, TheSaveErrorOfLogicalParametersNotLoadedSaysWhetherTheDatabaseAnswers)
{
    const struct {
        const char* name;
        bool stopped;
    } cases[] = {
        {"the server stops answering at the read", true},
        {"the server refuses the read", false},
    };
    const QString noAnswer = QStringLiteral("\nThe database does not answer.");
    const QString notLoaded = QStringLiteral("Error while loading the list of variables");
    const CTime from = FirstRecordTime(*m_device);
    ASSERT_GT(from, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal lasts, so it comes after the stop: the list's query names a column the table no longer has
        // (the one trigger that names it goes first).
        if (!c.stopped) {
            m_database->Execute("drop trigger SUPDEVTYPE_AD0");
            m_database->Execute("alter table DEVVAR alter column DEVTYPE_ID to REFUSED_BY_THE_TEST");
        }
        m_device->m_device->ClearLogic();
        CServerStopper stopper(*s_server);
        if (c.stopped)
            stopper.StopAtStatement(App().GetDatabase()->GetConnection().GetLogger(), L"from DEVVAR");
        const QString reason = c.stopped ? noAnswer : QString();
        Hooks().ExpectBox(notLoaded + reason, QMessageBox::Critical);
        Hooks().ExpectBox(QStringLiteral("Error while saving archive: ") + notLoaded + QStringLiteral(".") + reason,
                          QMessageBox::Critical);
        Dialog dialog(m_device.get());
        dialog.show();
        SetDownloadPeriod(dialog, from, from + 3600);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
        Hooks().VerifyAllUsed();
        ASSERT_EQ("", stopper.StopError());
        EXPECT_EQ(c.stopped, stopper.IsStopped());
        stopper.Continue();
        // A server continued on a busy machine may take a while before it takes connections again.
        ASSERT_TRUE(m_database->WaitForServer()) << "the continued server takes no connection";
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(0, m_database->CommittedRows("ARCHDATA"));
        // The program reaches its database again, as its reporter does at the next failure.
        App().ReportDatabaseError(true);
        ASSERT_TRUE(App().IsConnected());
    }
}
