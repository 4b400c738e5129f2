// The download dialog against the emulated general logger and KX5, with the program's embedded database.
#include "settingsui/CDialogLoggerReadArchive.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "database/CdbLoggers.h"
#include "dbclient/values/TimestampConversions.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "testing/language/ScopedLanguage.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "settingsui/tests/DownloadDialogTestSupport.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/emulatorline/CEmulatorLine.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <time.h>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Dialog = CDialogLoggerReadArchive;

const QString kSucceeded = QStringLiteral("Data is downloaded successfully.");
const QString kArchiveInterrupted = QStringLiteral("Downloading archive interrupted.");
// Request days count from 30 December 1899.
constexpr CTime kDayZero = -2209161600;
constexpr std::uint8_t kRecordsByTime = 0x24;

CTime Now()
{
    return static_cast<CTime>(std::time(nullptr));
}

// Answers every box with OK and keeps its text and icon, for boxes whose text carries a count the test cannot know.
class RecordingBoxes : public CShellHooks
{
public:
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons,
                                               QMessageBox::StandardButton) override
    {
        boxes.emplace_back(text, icon);
        return QMessageBox::Ok;
    }

    std::vector<std::pair<QString, QMessageBox::Icon>> boxes;
};

// The download dialog that presses Abort itself at one chosen progress report, as a user watching the bar would.
class AbortingDialog : public Dialog
{
public:
    // `readStart` 1 presses Abort at the archive's first report after a whole batch of records came (the first
    // batch asks for one record), as the batch waits in the save worker's list; 2 at the event log's first report.
    AbortingDialog(CDetectedDevice* device, int readStart) : Dialog(device), m_readStart(readStart) {}

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        // The archive reports after each batch; the event log's read opens with a report of nothing done.
        if (m_reads == 0 || done == 0)
            ++m_reads;
        if (m_reads == m_readStart && (m_readStart != 1 || done > 1) && !m_pressed) {
            m_pressed = true;
            m_doneAtAbort = done;
            OnAbort();
        }
        return Dialog::OnProgress(done, remaining);
    }

    // The records the read had done when Abort was pressed: the read stops there.
    std::uint32_t DoneAtAbort() const { return m_doneAtAbort; }

private:
    std::uint32_t m_doneAtAbort = 0;
    const int m_readStart;
    int m_reads = 0;
    bool m_pressed = false;
};

class DownloadDialogTest : public CEmulatedLoggerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CEmulatedLoggerFixture::SetUp());
        RegisterSettingsOpeners();
        SetDownloadPeriodReceiver([this](std::unique_ptr<MsgParamLoadArchData> period) {
            m_handedOver.emplace_back(period->m_from, period->m_to);
            m_dialogOpenAtHandOver = m_dialogOpenAtHandOver || OpenDialogCount() > 0;
        });
    }

    void TearDown() override
    {
        SetDownloadPeriodReceiver({});
        CDialogOpeners::Clear();
        CEmulatedLoggerFixture::TearDown();
    }

    static int OpenDialogCount()
    {
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            open += window->isVisible() && window->objectName() == QString::number(Dialog::kDialogId) ? 1 : 0;
        return open;
    }

    CdbLoggers& Database() { return *App().GetDatabase(); }

    // The times of the logger's records-by-time requests, as UTC seconds.
    std::vector<CTime> RecordRequestTimes()
    {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) {
            std::vector<CTime> times;
            for (const CEmuFrame& request : logger.Requests()) {
                if (request.function == kRecordsByTime && request.mode == 1)
                    times.push_back(kDayZero + CTime{request.day} * 86400 + request.halfSeconds / 2);
            }
            return times;
        });
    }

    std::size_t RequestCount() { return m_loggers.GeneralEmulator().RequestCount(); }

    // From now on the bus writes its own log, with every exchange, to "CoQBus.log" in the program folder.
    void WriteBusLog()
    {
        std::ofstream(ProgramFolder() / "debug.ini", std::ios::binary | std::ios::trunc)
            << "[CoQBus]\r\nlogfile=CoQBus.log\r\nloglevel=0\r\n";
    }

    // The lines of the bus's own log that hold `part`.
    std::size_t BusLogged(const std::string& part)
    {
        std::ifstream file(ProgramFolder() / "CoQBus.log", std::ios::binary);
        std::size_t count = 0;
        for (std::string line; std::getline(file, line);)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }


    static CTime PickerTime(Dialog& dialog, int dateNumber, int timeNumber)
    {
        return QDateTime(FindByNumber<QDateEdit>(dialog, dateNumber)->date(),
                         FindByNumber<QTimeEdit>(dialog, timeNumber)->time())
            .toSecsSinceEpoch();
    }

    static void PressDownload(Dialog& dialog)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
    }

    std::vector<std::pair<CTime, CTime>> m_handedOver;
    bool m_dialogOpenAtHandOver = false;
};

}

TEST_F(DownloadDialogTest, FullDownloadStoresArchiveAndEventsAndHandsThePeriodOverAfterClosing)
{
    const CTime start = m_device->GetProfile()->Header.LoggingStartTime;
    ASSERT_GT(start, 0);
    // Bar positions as the user sees them, with the status line of the moment.
    std::vector<std::pair<QString, int>> seen;
    bool checkedBusy = false;
    CTime from = 0;
    CTime to = 0;
    Hooks().ExpectDialog(Dialog::kDialogId, [&](QDialog& base) {
        auto& dialog = static_cast<Dialog&>(base);
        auto* download = FindByNumber<QPushButton>(dialog, Dialog::kDownload);
        auto* abort = FindByNumber<QPushButton>(dialog, Dialog::kAbort);
        auto* bar = FindByNumber<QProgressBar>(dialog, Dialog::kProgress);
        auto* percent = FindByNumber<QLabel>(dialog, Dialog::kPercent);
        auto* status = FindByNumber<QLabel>(dialog, Dialog::kStatus);
        auto* serial = FindByNumber<QLineEdit>(dialog, Dialog::kSerialNumber);
        auto* label = FindByNumber<QLineEdit>(dialog, Dialog::kLabel);
        EXPECT_EQ(QStringLiteral("Downloading Data"), dialog.windowTitle());
        EXPECT_EQ(QStringLiteral("0001"), serial->text());
        EXPECT_EQ(QString::fromStdWString(m_device->GetLabel()), label->text());
        EXPECT_TRUE(serial->font().bold());
        EXPECT_TRUE(label->font().bold());
        EXPECT_TRUE(download->isEnabled());
        EXPECT_FALSE(abort->isEnabled());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(percent->isVisible());
        EXPECT_TRUE(status->text().isEmpty());
        // The logger logs into a large cyclic archive since two days: the period starts at its logging start.
        EXPECT_EQ(start, PickerTime(dialog, Dialog::kFromDate, Dialog::kFromTime));
        EXPECT_LE(std::abs(Now() - PickerTime(dialog, Dialog::kToDate, Dialog::kToTime)), 2);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/download-idle"));
        EXPECT_TRUE(TextsFit(dialog));

        QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&, status, bar, percent, download, abort](int value) {
            seen.emplace_back(status->text(), value);
            EXPECT_EQ(QStringLiteral("%1%").arg(value), percent->text());
            if (!checkedBusy && status->text() == QStringLiteral("Downloading archive ...") && value > 0) {
                checkedBusy = true;
                EXPECT_FALSE(download->isEnabled());
                EXPECT_TRUE(abort->isEnabled());
                EXPECT_TRUE(bar->isVisible());
                EXPECT_TRUE(percent->isVisible());
                Screenshot(dialog, QStringLiteral("settingsui/download-running"));
                EXPECT_TRUE(TextsFit(dialog));
            }
        });
        Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
        PressDownload(dialog);
        from = dialog.GetTimeFrom();
        to = dialog.GetTimeTo();
        Screenshot(dialog, QStringLiteral("settingsui/download-done"));
    });
    DialogRequest request;
    request.connected = m_device.get();
    EXPECT_EQ(QDialog::Accepted, CDialogOpeners::Open(ShellDialog::Download, request));
    EXPECT_TRUE(checkedBusy);

    // The period goes to the main frame's load once the dialog and its box have closed.
    EXPECT_TRUE(m_handedOver.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(1u, m_handedOver.size());
    EXPECT_EQ(std::make_pair(from, to), m_handedOver[0]);
    EXPECT_FALSE(m_dialogOpenAtHandOver);

    // The archive is asked from one second before the chosen start.
    const std::vector<CTime> asked = RecordRequestTimes();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(from - 1, asked.front());

    // The bar runs to 100 % while downloading and again while saving.
    const auto reached = [&seen](const QString& phase) {
        for (const auto& [text, value] : seen)
            if (text == phase && value == 100)
                return true;
        return false;
    };
    EXPECT_TRUE(reached(QStringLiteral("Downloading archive ...")));
    EXPECT_TRUE(reached(QStringLiteral("Saving to database...")));

    // Two days at one record a minute, four channels.
    EXPECT_GT(ArchiveTotal(Database(), *m_device, from - 1, to), 4u * 2700u);
    EXPECT_EQ(20u, EventRows(Database(), *m_device));
    EXPECT_EQ(20u, m_device->m_eventRecords.size());
    EXPECT_EQ(from, m_device->m_eventRecordsFrom);
    EXPECT_EQ(to, m_device->m_eventRecordsTo);

    // A second download of the same period stores nothing twice.
    const std::size_t total = ArchiveTotal(Database(), *m_device, from - 1, to);
    Hooks().ExpectDialog(Dialog::kDialogId, [&](QDialog& base) {
        auto& dialog = static_cast<Dialog&>(base);
        SetDownloadPeriod(dialog, from, to);
        Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
        PressDownload(dialog);
    });
    EXPECT_EQ(QDialog::Accepted, CDialogOpeners::Open(ShellDialog::Download, request));
    EXPECT_EQ(total, ArchiveTotal(Database(), *m_device, from - 1, to));
    EXPECT_EQ(20u, EventRows(Database(), *m_device));
    QCoreApplication::processEvents();
    EXPECT_EQ(2u, m_handedOver.size());
}

TEST_F(DownloadDialogTest, DefaultPeriodFollowsTheLoggersArchive)
{
    struct Case {
        const char* name;
        CTime loggingStart;    // relative to now; 0: none
        std::uint16_t period;
        std::uint32_t capacity;
        std::uint32_t archiveMode;
        CTime expectedStart;   // relative to now
    };
    const CTime tenDays = 10 * 86400;
    const Case cases[] = {
        {"no logging start", 0, 120, 1000, 0, 0},
        {"cyclic, started further back than it holds", -tenDays, 120, 1000, 0, -60000},
        {"until the memory is full keeps its start", -tenDays, 120, 1000, 1, -tenDays},
        {"cyclic, started within what it holds", -3600, 120, 1000, 0, -3600},
        {"cyclic without a capacity starts now", -tenDays, 120, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceProfile& profile = *m_device->GetProfile();
        const CTime before = Now();
        profile.Header.LoggingStartTime = c.loggingStart == 0 ? 0 : before + c.loggingStart;
        profile.Body.Period = c.period;
        profile.Header.ArchiveCapacity = c.capacity;
        profile.Body.ArchiveMode = c.archiveMode;
        Dialog dialog(m_device.get());
        const CTime after = Now();
        const CTime shownStart = PickerTime(dialog, Dialog::kFromDate, Dialog::kFromTime);
        if (c.expectedStart == 0 || c.expectedStart == -60000) {
            EXPECT_GE(shownStart, before + c.expectedStart);
            EXPECT_LE(shownStart, after + c.expectedStart);
        } else {
            EXPECT_EQ(before + c.expectedStart, shownStart);
        }
        const CTime shownEnd = PickerTime(dialog, Dialog::kToDate, Dialog::kToTime);
        EXPECT_GE(shownEnd, before);
        EXPECT_LE(shownEnd, after);
    }
}

TEST_F(DownloadDialogTest, UkrainianTextsFitTheDialog)
{
    const ScopedLanguage ukrainian("KelvaroUKR.lng");
    ASSERT_TRUE(ukrainian.Loaded());
    Dialog dialog(m_device.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Зчитування даних"));
    ExpectNoMissingTexts(dialog);
    EXPECT_TRUE(TextsFit(dialog));
    Screenshot(dialog, QStringLiteral("settingsui/ukrainian-download-idle"));

    // The longest status, as a lost logger shows it.
    FindByNumber<QLabel>(dialog, Dialog::kStatus)->setText(QString::fromStdWString(FormatResourceString(40579, 2, 3)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(TextsFit(dialog));
    Screenshot(dialog, QStringLiteral("settingsui/ukrainian-download-no-answer"));
}

TEST_F(DownloadDialogTest, KX5OpensWithTodayFromMidnight)
{
    auto found = emulated_test::Search({m_loggers.KX5Port()});
    ASSERT_EQ(1u, found.size());
    ASSERT_TRUE(found[0]->IsKX5());
    const CTime before = Now();
    Dialog dialog(found[0].get());
    const QDateTime from = QDateTime::fromSecsSinceEpoch(PickerTime(dialog, Dialog::kFromDate, Dialog::kFromTime));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(before).date(), from.date());
    EXPECT_EQ(QTime(0, 0), from.time());
    EXPECT_LE(std::abs(Now() - PickerTime(dialog, Dialog::kToDate, Dialog::kToTime)), 2);
}

TEST_F(DownloadDialogTest, AnEmptyOrReversedPeriodReadsNothing)
{
    m_device->GetProfile()->Header.LoggingStartTime = 0;
    Dialog dialog(m_device.get());
    dialog.show();
    // Without a logging start the period opens empty.
    const std::size_t requests = RequestCount();
    Hooks().ExpectBox(QStringLiteral("Specify time interval."), QMessageBox::Information);
    PressDownload(dialog);
    const CTime now = Now();
    SetDownloadPeriod(dialog, now, now - 3600);
    Hooks().ExpectBox(QStringLiteral("Specify time interval.\nInterval start time must be less than the end time."),
                      QMessageBox::Information);
    PressDownload(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(RecordRequestTimes().empty());
    // Only the two identity checks went to the logger.
    EXPECT_LE(RequestCount() - requests, 4u);
    EXPECT_EQ(0u, ArchiveTotal(Database(), *m_device, 0, now + 86400));
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
}

TEST_F(DownloadDialogTest, AbortDuringTheArchiveKeepsWhatCameAndReadsNoEvents)
{
    AbortingDialog dialog(m_device.get(), 1);
    dialog.show();
    const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
    const CTime to = Now();
    SetDownloadPeriod(dialog, from, to);
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    PressDownload(dialog);
    CShellHooks::Install(&Hooks());

    // Reproduces an Abort that threw away records read before it while the database answered: every record read
    // is stored, whole, and the box says so.
    const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(dialog.DoneAtAbort(), times.size());
    EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(kArchiveInterrupted + StoredSummary(times), boxes.boxes[0].first);
    EXPECT_EQ(QMessageBox::Information, boxes.boxes[0].second);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(FindByNumber<QPushButton>(dialog, Dialog::kDownload)->isEnabled());
    EXPECT_FALSE(FindByNumber<QProgressBar>(dialog, Dialog::kProgress)->isVisible());
    const std::size_t stored = ArchiveTotal(Database(), *m_device, from - 1, to);
    EXPECT_GT(stored, 0u);
    EXPECT_LT(stored, 4u * 2700u);
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(1u, CountLogFile("User interrupts reading..."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_handedOver.empty());
}

TEST_F(DownloadDialogTest, AbortDuringTheEventLogStoresNoEvent)
{
    AbortingDialog dialog(m_device.get(), 2);
    dialog.show();
    Hooks().ExpectBox(QStringLiteral("Downloading device event log interrupted."), QMessageBox::Information);
    PressDownload(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_GT(ArchiveTotal(Database(), *m_device, 0, Now() + 86400), 0u);
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(0, m_device->m_eventRecordsFrom);
}

TEST_F(DownloadDialogTest, ARefusedEventRollsTheWholeSaveBackAfterThreeTries)
{
    // The program's own account may not change the schema: the administrator does, on a connection of its own.
    CdbAPIBase admin("", Database().GetDatabase());
    ASSERT_TRUE(admin.Connect());
    ASSERT_TRUE(admin.ExecuteSql(L"create exception REFUSED_EVENT 'refused by the test'", true));
    ASSERT_TRUE(admin.ExecuteSql(L"create trigger REFUSE_EVENT for DEVICEHISTORY before insert as begin "
                                 L"if (new.NUMBER = 5) then exception REFUSED_EVENT; end",
                                 true));
    Dialog dialog(m_device.get());
    dialog.show();
    Hooks().ExpectBox(QStringLiteral("Error while saving device event log to the database."), QMessageBox::Critical);
    PressDownload(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(1u, CountLogFile("Error when saving device event log. Failed to commit the transaction."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_handedOver.empty());
}

// Reproduces an event log reported stored with an event missing: an event whose key another transaction held
// uncommitted (in the field, the insert of an attachment that an earlier try had lost, not yet ended by the server)
// was taken for one stored by an earlier download, and was gone once that transaction rolled back. The save tries
// again after its pause, when the other transaction has ended with a rollback or a commit: every event is stored
// once.
TEST_F(DownloadDialogTest, AnEventKeyAnotherTransactionHoldsIsStoredOnceThatTransactionHasEnded)
{
    const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
    ASSERT_GT(from, 0);
    const std::int32_t deviceId = m_device->m_device->m_id;
    CdbAPIBase holder("", Database().GetDatabase());
    ASSERT_TRUE(holder.Connect());
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "the holder commits" : "the holder rolls back");
        ExpectDownloadSucceeds(Hooks(), *m_device, from, from + 3600);
        CDBRowList<CDBDeviceEventRecord> events;
        ASSERT_TRUE(Database().GetDeviceEvents(deviceId, 0, Now() + 86400, events));
        ASSERT_GT(events.GetCount(), 1u);
        const CDBDeviceEventRecord held = *std::next(events.begin());
        ASSERT_TRUE(holder.ExecuteSql(L"delete from DEVICEHISTORY", true));
        ASSERT_TRUE(holder.GetConnection().ExecuteWithParameters(
            L"insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER) values (?, ?, ?)",
            [&held](FBC::IStatement& statement) {
                statement.Set(1, held.m_deviceId);
                statement.Set(2, CTimeToTimestamp(held.m_dateTime));
                statement.Set(3, held.m_number);
            },
            false));
        const std::string waited = "Another transaction holds the device event " + std::to_string(held.m_number);
        const std::size_t waitedBefore = CountLogFile(waited);
        int pauses = 0;
        Database().SetConflictPause([&](std::chrono::milliseconds) {
            if (pauses++ == 0) {
                ASSERT_TRUE(commit ? holder.GetConnection().Commit() : holder.GetConnection().Rollback());
            }
        });
        ExpectDownloadSucceeds(Hooks(), *m_device, from, from + 3600);
        Database().SetConflictPause({});
        holder.GetConnection().Rollback();

        EXPECT_EQ(1, pauses);
        EXPECT_EQ(events.GetCount(), EventRows(Database(), *m_device));
        EXPECT_EQ(events.GetCount(), m_device->m_eventRecords.size());
        EXPECT_EQ(waitedBefore + 1, CountLogFile(waited));
    }
}

TEST_F(DownloadDialogTest, ASwappedLoggerEndsTheDialogAndTellsTheCaller)
{
    CKelvaroDoc& document = *App().GetCurrentDocument();
    CDetectedDevice* connected = document.AddConnected(std::make_unique<CDetectedDevice>(*m_device), false);
    m_loggers.SwapSerialNumber("7777");
    Hooks().ExpectDialog(Dialog::kDialogId, [&](QDialog& dialog) {
        Hooks().ExpectBox(QStringLiteral("Data Logger failed validation!\nPlease execute search for connected "
                                         "devices again."),
                          QMessageBox::Critical);
        PressDownload(static_cast<Dialog&>(dialog));
        EXPECT_FALSE(dialog.isVisible());
    });
    bool identityCheckFailed = false;
    DialogRequest request;
    request.connected = connected;
    request.identityCheckFailed = &identityCheckFailed;
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::Download, request));
    EXPECT_TRUE(identityCheckFailed);
    EXPECT_EQ(1u, document.GetConnected().size());
    EXPECT_TRUE(RecordRequestTimes().empty());
    // As the main frame does on that answer; the copy must not outlive the test's logger.
    document.RemoveAllConnected();
}

TEST_F(DownloadDialogTest, ASaveWorkerThatCannotConnectStopsTheDownloadAsAbortDoes)
{
    Dialog dialog(m_device.get());
    dialog.SetSaveDatabase("", (ProgramFolder() / "missing" / "none.fdb").string());
    dialog.show();
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    PressDownload(dialog);
    CShellHooks::Install(&Hooks());

    // Nothing was stored, so the boxes have nothing to add about it.
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(kArchiveInterrupted, boxes.boxes[0].first);
    EXPECT_EQ(QMessageBox::Information, boxes.boxes[0].second);
    EXPECT_TRUE(boxes.boxes[1].first.startsWith(
        QStringLiteral("Error while saving archive: Error during operation or no connection with the database")))
        << boxes.boxes[1].first.toStdString();
    EXPECT_EQ(QMessageBox::Critical, boxes.boxes[1].second);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(0u, ArchiveTotal(Database(), *m_device, 0, Now() + 86400));
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
    // The download stopped at its first report instead of reading the two days.
    EXPECT_LE(RecordRequestTimes().size(), 2u);
}

namespace {

using Clock = std::chrono::steady_clock;

// The download dialog over a logger that is lost once the archive's read has done `lostAfter` records: `lose` runs
// on the exchange worker's thread, as a line pulled out meanwhile. Keeps every status the user saw with its time
// and the bar's value then; with `abortWhenTold` it presses Abort as soon as the status says that the logger does
// not answer.
class LostLoggerDialog : public Dialog
{
public:
    struct Seen {
        Clock::time_point at;
        QString status;
        int bar;
    };

    LostLoggerDialog(CDetectedDevice* device, std::uint32_t lostAfter, std::function<void()> lose, bool abortWhenTold)
        : Dialog(device), m_lostAfter(lostAfter), m_lose(std::move(lose))
    {
        auto* status = findChild<QLabel*>(QString::number(kStatus));
        auto* bar = findChild<QProgressBar*>(QString::number(kProgress));
        auto* abort = findChild<QPushButton*>(QString::number(kAbort));
        m_watch.callOnTimeout([this, status, bar, abort, abortWhenTold] {
            if (m_seen.empty() || m_seen.back().status != status->text() || m_seen.back().bar != bar->value())
                m_seen.push_back({Clock::now(), status->text(), bar->value()});
            if (status->text().startsWith(kNoAnswer) && !m_told) {
                m_told = true;
                if (onTold)
                    onTold();
            }
            if (abortWhenTold && !m_abortAt && m_told) {
                m_abortAt = Clock::now();
                QTest::mouseClick(abort, Qt::LeftButton);
            }
        });
        m_watch.start(5);
    }

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        if (done >= m_lostAfter && !m_lostAt) {
            m_lostAt = Clock::now();
            m_lose();
        }
        return Dialog::OnProgress(done, remaining);
    }

    static inline const QString kNoAnswer = QStringLiteral("The data logger does not answer.");

    // Runs on the window's thread when the status first says that the logger does not answer.
    std::function<void()> onTold;

    std::optional<Clock::time_point> LostAt() const { return m_lostAt; }
    std::optional<Clock::time_point> AbortAt() const { return m_abortAt; }
    const std::vector<Seen>& SeenStatuses() const { return m_seen; }

private:
    const std::uint32_t m_lostAfter;
    std::function<void()> m_lose;
    std::optional<Clock::time_point> m_lostAt;
    std::optional<Clock::time_point> m_abortAt;
    bool m_told = false;
    QTimer m_watch;
    std::vector<Seen> m_seen;
};

// Keeps each box with the moment it came and the dialog's state behind it.
class ClosingBoxes : public CShellHooks
{
public:
    struct Box {
        QString text;
        QMessageBox::Icon icon;
        Clock::time_point at;
        QString status;
        bool barShown;
    };

    explicit ClosingBoxes(QWidget& dialog) : m_dialog(dialog) {}

    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.push_back({text, icon, Clock::now(),
                         m_dialog.findChild<QLabel*>(QString::number(Dialog::kStatus))->text(),
                         m_dialog.findChild<QProgressBar*>(QString::number(Dialog::kProgress))->isVisible()});
        return QMessageBox::Ok;
    }

    std::vector<Box> boxes;

private:
    QWidget& m_dialog;
};

}

// Reproduces a lost logger that the dialog kept quiet about while it stood at "100 % Saving to database...": the
// line pulled out (the pseudo-terminal hung up) or left open but silent in the middle of the archive. Within a few
// seconds the status says that the logger does not answer and which try follows, never "Saving" or 100 % while
// it waits; Abort ends the wait at once; the closing box names the logger and counts the whole records stored up to
// their last time, as the database has them; no "restored" line is logged for the dead port; and the next download
// of the period, with the logger back, completes it without doubling anything.
TEST_F(DownloadDialogTest, ALoggerLostMidArchiveIsToldWhileItIsTriedAndTheNextDownloadCompletesThePeriod)
{
    const struct {
        const char* name;
        bool hangUp;    // else the line stays open and the logger silent
        bool abort;
    } cases[] = {
        {"line hung up, tries run out", true, false},
        {"line hung up, Abort", true, true},
        {"line silent, tries run out", false, false},
        {"line silent, Abort", false, true},
    };
    const CTime start = m_device->GetProfile()->Header.LoggingStartTime;
    // The logger back after a hang-up: plugged in at another port.
    std::vector<std::unique_ptr<CEmulatorLine>> replugged;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Six hours of its own for every case, an hour apart: with a logging start on a whole minute the last record
        // of one case's period would be the first of the next one's, stored before that case counts it.
        const CTime from = start + static_cast<CTime>(i) * 7 * 3600;
        const CTime to = from + 6 * 3600;
        CLoggerEmulator& emulator = m_loggers.GeneralEmulator();
        const auto lose = [&, hangUp = c.hangUp] {
            if (!hangUp)
                CEmulatedLoggers::SilenceAfter(emulator, 0);
            else if (replugged.empty())
                m_loggers.HangUpGeneral();
            else
                replugged.back()->HangUp();
        };
        const std::size_t events = EventRows(Database(), *m_device);
        {
            LostLoggerDialog dialog(m_device.get(), 100, lose, c.abort);
            if (i == 0) {
                dialog.onTold = [&dialog] {
                    // The status's new text wraps once the layout it asked for has run.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    Screenshot(dialog, QStringLiteral("settingsui/download-no-answer"));
                    EXPECT_TRUE(TextsFit(dialog));
                };
            }
            dialog.show();
            SetDownloadPeriod(dialog, from, to);
            ClosingBoxes boxes(dialog);
            CShellHooks::Install(&boxes);
            PressDownload(dialog);
            CShellHooks::Install(&Hooks());
            ASSERT_TRUE(dialog.LostAt().has_value());

            // Told within a few seconds, with the try that follows; the bar never at 100 % and nothing saving
            // meanwhile.
            const std::vector<LostLoggerDialog::Seen>& seen = dialog.SeenStatuses();
            const auto told = std::find_if(seen.begin(), seen.end(), [](const LostLoggerDialog::Seen& s) {
                return s.status.startsWith(LostLoggerDialog::kNoAnswer);
            });
            ASSERT_NE(told, seen.end());
            EXPECT_EQ(QStringLiteral("The data logger does not answer. Trying again: attempt 2 of 3..."), told->status);
            EXPECT_LE(told->at - *dialog.LostAt(), std::chrono::seconds(5));
            bool lastTry = false;
            for (auto it = told; it != seen.end(); ++it) {
                if (!it->status.startsWith(LostLoggerDialog::kNoAnswer))
                    continue;
                lastTry = lastTry || it->status.contains(QStringLiteral("attempt 3 of 3"));
                EXPECT_LT(it->bar, 100);
                for (auto before = seen.begin(); before != it; ++before)
                    EXPECT_NE(QStringLiteral("Saving to database..."), before->status);
            }
            EXPECT_EQ(!c.abort, lastTry);

            // The box counts what the database holds, whole records only, and the dialog is idle behind it.
            const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
            ASSERT_FALSE(times.empty());
            EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
            ASSERT_EQ(1u, boxes.boxes.size());
            const ClosingBoxes::Box& box = boxes.boxes[0];
            if (c.abort) {
                ASSERT_TRUE(dialog.AbortAt().has_value());
                EXPECT_LE(box.at - *dialog.AbortAt(), std::chrono::seconds(2));
                // Pressed while the status said that the logger does not answer: the box names it.
                EXPECT_EQ(kArchiveInterrupted + QStringLiteral("\nThe data logger #0001 does not answer.")
                              + StoredSummary(times),
                          box.text);
                EXPECT_EQ(QMessageBox::Information, box.icon);
            } else {
                EXPECT_EQ(QStringLiteral("Error while downloading archive: The data logger #0001 stopped answering; "
                                         "the archive was read only in part.")
                              + StoredSummary(times),
                          box.text);
                EXPECT_EQ(QMessageBox::Critical, box.icon);
            }
            EXPECT_TRUE(box.status.isEmpty()) << box.status.toStdString();
            EXPECT_FALSE(box.barShown);
            EXPECT_EQ(events, EventRows(Database(), *m_device));
            EXPECT_TRUE(dialog.isVisible());
        }
        for (const std::wstring& line : LogLines())
            EXPECT_EQ(std::wstring::npos, line.find(L"was restored")) << line;

        // The logger back: the next download of the period completes it.
        if (c.hangUp) {
            replugged.push_back(std::make_unique<CEmulatorLine>(emulator, CEmulatorLine::Options{}));
            m_device->SetPortName(replugged.back()->SlavePathWide());
        } else {
            emulator.ClearFaults();
        }
        Dialog again(m_device.get());
        again.show();
        SetDownloadPeriod(again, from, to);
        Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
        PressDownload(again);
        EXPECT_EQ(QDialog::Accepted, again.result());
        // Every record of the period, one a minute without a gap, once.
        const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
        ASSERT_GT(times.size(), 350u);
        EXPECT_GE(times.front(), from);
        EXPECT_GT(times.back(), to - 120);
        for (std::size_t t = 1; t < times.size(); ++t)
            ASSERT_EQ(times[t] - times[t - 1], 60) << "gap after " << times[t - 1];
        EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
    }
}

// Reproduces an Abort taken for a silent logger: on a 9600-baud line whose logger takes a moment over every reply,
// Abort pressed once a request of the archive step has gone out and before its reply comes ends the step with the
// interruption and what was stored, without a word of a logger that does not answer; the stop counts no failure of
// the logger.
TEST_F(DownloadDialogTest, AbortWhileAReplyIsAwaitedIsAnInterruptionNotASilentLogger)
{
    const struct {
        const char* name;
        std::uint8_t function;
        std::optional<std::uint8_t> mode;
        // Abort once the logger has this many requests of the kind since the case began.
        std::size_t requests;
        // The bus logs the exchange the stop ended (an identification leaves its tries at a stop without one).
        bool stopLogged;
    } cases[] = {
        // The identity check's identification comes first.
        {"the archive step's identification", 0x20, std::nullopt, 2, false},
        {"the first batch's record structure", kRecordsByTime, 2, 1, true},
        {"a batch after two whole ones", kRecordsByTime, 1, 3, true},
    };
    Replug({.pace9600 = true, .streamAfterCut = std::nullopt, .replyDelay = std::chrono::milliseconds(400)});
    // The bus's own log tells every failure it counts.
    WriteBusLog();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Periods of their own, so that nothing the first case stored is counted by the second.
        const CTime from = FirstRecordTime(*m_device) + static_cast<CTime>(i) * 7 * 3600;
        const CTime to = from + 6 * 3600;
        const auto requestsOfTheKind = [&] {
            return m_loggers.WithGeneral([&](CEmuCompleteLogger& logger) {
                const std::vector<CEmuFrame>& requests = logger.Requests();
                return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const CEmuFrame& r) {
                    return r.function == c.function && (!c.mode || r.mode == *c.mode);
                }));
            });
        };
        const std::size_t before = requestsOfTheKind();
        const std::size_t errorsBefore = BusLogged("QBus query error");
        const std::size_t stopsBefore = BusLogged("QBus query stopped by the owner");
        WatchedDialog dialog(m_device.get());
        std::size_t requestsAtAbort = 0;
        dialog.watch = [&](const QString&, int) {
            const std::size_t requests = requestsOfTheKind() - before;
            if (requestsAtAbort == 0 && requests >= c.requests) {
                requestsAtAbort = requests;
                dialog.PressAbort();
            }
        };
        dialog.show();
        SetDownloadPeriod(dialog, from, to);
        RecordingBoxes boxes;
        CShellHooks::Install(&boxes);
        PressDownload(dialog);
        CShellHooks::Install(&Hooks());

        // Pressed while the reply was awaited: no further request of the kind went out.
        EXPECT_EQ(c.requests, requestsAtAbort);
        EXPECT_EQ(requestsAtAbort, requestsOfTheKind() - before);
        const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
        EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ((kArchiveInterrupted + StoredSummary(times)).toStdString(), boxes.boxes[0].first.toStdString());
        EXPECT_EQ(QMessageBox::Information, boxes.boxes[0].second);
        EXPECT_EQ(0u, EventRows(Database(), *m_device));
        EXPECT_EQ(c.stopLogged, BusLogged("QBus query stopped by the owner") > stopsBefore);
        EXPECT_EQ(errorsBefore, BusLogged("QBus query error"));
    }
}

// Reproduces a download that failed at once after Abort with "Error while reading the serial number: The received
// packet does not match the expected format.": on a 9600-baud line the logger goes on sending the rest of the batch's
// reply that Abort cut, and the next download's identity check read it as its answer, or, once the logger's answer
// came too late behind it, read each answer as that of the request after it. Download pressed again at once completes
// without reading any of the rest, and every record of the period is stored once.
TEST_F(DownloadDialogTest, DownloadPressedAtOnceAfterAnAbortInsideABatchsReplyCompletes)
{
    Replug({.echo = false, .pace9600 = true, .streamAfterCut = std::nullopt});
    // The bus's own log tells every reply it parsed and every failure it counted.
    WriteBusLog();
    const CTime from = FirstRecordTime(*m_device);
    const CTime to = from + 6 * 3600;
    const auto batchRequests = [this] {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) {
            const std::vector<CEmuFrame>& requests = logger.Requests();
            return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const CEmuFrame& r) {
                return r.function == kRecordsByTime && r.mode == 1;
            }));
        });
    };
    const std::size_t before = batchRequests();
    // The third batch's reply, 128 records, takes more than a second on the line: it holds after its first bytes until
    // Abort is pressed, however late the window's thread sees it, and the logger then sends the rest.
    CEmulatorLine& line = *m_lines.back();
    Emulator().HoldLine({kRecordsByTime, 1, 2, 300});
    WatchedDialog dialog(m_device.get());
    bool aborted = false;
    dialog.watch = [&](const QString&, int) {
        if (!aborted && line.IsHolding()) {
            aborted = true;
            dialog.PressAbort();
            line.ReleaseHold();
        }
    };
    dialog.show();
    SetDownloadPeriod(dialog, from, to);
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    PressDownload(dialog);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(3u, batchRequests() - before);
    dialog.watch = nullptr;
    PressDownload(dialog);
    CShellHooks::Install(&Hooks());

    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_TRUE(boxes.boxes[0].first.startsWith(kArchiveInterrupted)) << boxes.boxes[0].first.toStdString();
    EXPECT_EQ(kSucceeded.toStdString(), boxes.boxes[1].first.toStdString());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
    EXPECT_EQ(6u * 60u + 1u, times.size());
    EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
    // The rest of the cut reply was read away, never parsed as the answer to a request.
    EXPECT_EQ(1u, BusLogged("QBus query stopped by the owner"));
    EXPECT_EQ(0u, BusLogged("packet error"));
    EXPECT_EQ(0u, BusLogged("QBus query error"));
}

// Reproduces "Error while downloading archive: Error without details." for a logger that answered the identity check
// and then nothing, as a line lost before the first record: the box names the logger, says that nothing new was
// stored and how the period is completed; nothing is stored.
TEST_F(DownloadDialogTest, ALoggerSilentFromTheArchivesFirstRequestIsNamedInTheBox)
{
    // The identity check's identification and identity block, and the archive read's identification, come.
    CEmulatedLoggers::SilenceAfter(m_loggers.GeneralEmulator(), 3);
    Dialog dialog(m_device.get());
    dialog.show();
    const CTime to = Now();
    SetDownloadPeriod(dialog, to - 3600, to);
    Hooks().ExpectBox(QStringLiteral("Error while downloading archive: The data logger #0001 does not answer.")
                          + StoredSummary({}),
                      QMessageBox::Critical);
    PressDownload(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(0u, ArchiveTotal(Database(), *m_device, 0, Now() + 86400));
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
}

TEST_F(DownloadDialogTest, AnEmptyEventLogCommitsAndSucceeds)
{
    m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { logger.SetEvents({}); });
    Dialog dialog(m_device.get());
    dialog.show();
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(dialog);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(0u, EventRows(Database(), *m_device));
    EXPECT_TRUE(m_device->m_eventRecords.empty());
    EXPECT_EQ(dialog.GetTimeFrom(), m_device->m_eventRecordsFrom);
    EXPECT_EQ(dialog.GetTimeTo(), m_device->m_eventRecordsTo);
}

TEST_F(DownloadDialogTest, EscAndTheCloseBoxDuringAStepPressAbortAndKeepTheDialogOpen)
{
    Dialog dialog(m_device.get());
    dialog.show();
    auto* bar = FindByNumber<QProgressBar>(dialog, Dialog::kProgress);
    bool pressed = false;
    bool openAfterClose = false;
    QObject::connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
        if (pressed || value == 0)
            return;
        pressed = true;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        openAfterClose = dialog.isVisible();
    });
    RecordingBoxes boxes;
    CShellHooks::Install(&boxes);
    PressDownload(dialog);
    CShellHooks::Install(&Hooks());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_TRUE(boxes.boxes[0].first.startsWith(kArchiveInterrupted)) << boxes.boxes[0].first.toStdString();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(openAfterClose);
    EXPECT_TRUE(dialog.isVisible());
    // Pressed twice during one step: the interruption is logged once.
    EXPECT_EQ(1u, CountLogFile("User interrupts reading..."));
    EXPECT_EQ(0u, EventRows(Database(), *m_device));

    // Idle again, Esc closes it as usual.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

TEST_F(DownloadDialogTest, ProgressReportsGiveThePercentWithoutOverflowOrDivisionByZero)
{
    // The percent lines are debug lines.
    App().GetProgramLog()->SetMinLevel(0);
    Dialog dialog(m_device.get());
    const struct {
        std::uint32_t done;
        std::uint32_t remaining;
        const char* line;
    } cases[] = {
        {0, 0, "Read 0%"},
        {1, 3, "Read 25%"},
        {7, 0, "Read 100%"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, "Read 50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = CountLogFile(c.line);
        EXPECT_TRUE(dialog.OnProgress(c.done, c.remaining));
        EXPECT_EQ(before + 1, CountLogFile(c.line));
    }
    dialog.OnAbort();
    EXPECT_FALSE(dialog.OnProgress(1, 1));
}

namespace {

// The download dialog whose worker, after each progress report, waits until the window has served that report: a
// fast line cannot finish the read before the window shows anything of it.
class ShownProgressDialog : public Dialog
{
public:
    using Dialog::Dialog;

    // Runs on the window's thread once the report before it has been served.
    std::function<void()> served;

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        const bool go = Dialog::OnProgress(done, remaining);
        auto shown = std::make_shared<std::promise<void>>();
        std::future<void> waited = shown->get_future();
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (served)
                    served();
                shown->set_value();
            },
            Qt::QueuedConnection);
        EXPECT_EQ(std::future_status::ready, waited.wait_for(std::chrono::seconds(60)));
        return go;
    }
};

}

// The download runs under the shell's modal wait, and that loop shows the worker's progress as it comes, before
// the wait ends.
TEST_F(DownloadDialogTest, TheArchiveDownloadsUnderTheModalWaitWhichShowsItsProgress)
{
    ShownProgressDialog dialog(m_device.get());
    dialog.show();
    const CTime to = Now();
    SetDownloadPeriod(dialog, to - 4 * 3600, to);
    const auto* bar = FindByNumber<QProgressBar>(dialog, Dialog::kProgress);
    const auto* status = FindByNumber<QLabel>(dialog, Dialog::kStatus);
    std::vector<int> shownWhileWaiting;
    dialog.served = [&] {
        if (status->text() == QStringLiteral("Downloading archive ...") && CBusyState::Instance().IsBusy())
            shownWhileWaiting.push_back(bar->value());
    };
    Hooks().ExpectBox(kSucceeded, QMessageBox::Information);
    PressDownload(dialog);
    ASSERT_GE(shownWhileWaiting.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shownWhileWaiting.begin(), shownWhileWaiting.end()));
    EXPECT_LT(shownWhileWaiting.front(), shownWhileWaiting.back());
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}
