// The download dialog: the identity check and period, archive and event-log steps, progress, Abort and closing boxes.
#include "settingsui/CDialogLoggerReadArchive.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CWorkerWaiter.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CdbLoggers.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevArchDataSaveTool.h"
#include "devices/CDevice.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CDeviceHistory.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CExchangeTask.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/SettingsText_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t IDS_IDENTITY_FAILED = 40560;
constexpr std::uint32_t IDS_EVENTS_NOT_STORED = 40567;
constexpr std::uint32_t IDS_LOGGER_DOES_NOT_ANSWER = 40568;
constexpr std::uint32_t IDS_NOTHING_NEW_STORED = 40569;
constexpr std::uint32_t IDS_SPECIFY_INTERVAL = 40570;
constexpr std::uint32_t IDS_START_AFTER_END = 40571;
constexpr std::uint32_t IDS_DOWNLOADED = 40572;
constexpr std::uint32_t IDS_DOWNLOADING_ARCHIVE = 40573;
constexpr std::uint32_t IDS_ARCHIVE_FAILED = 40574;
constexpr std::uint32_t IDS_ARCHIVE_INTERRUPTED = 40575;
constexpr std::uint32_t IDS_ARCHIVE_SAVE_ERROR = 40576;
constexpr std::uint32_t IDS_ARCHIVE_ERROR = 40577;
constexpr std::uint32_t IDS_ARCHIVE_CANCELLED = 40578;
constexpr std::uint32_t IDS_NO_ANSWER = 40579;
constexpr std::uint32_t IDS_STORED_SUMMARY = 40580;
constexpr std::uint32_t IDS_DOWNLOADING_EVENTS = 40581;
constexpr std::uint32_t IDS_EVENTS_FAILED = 40582;
constexpr std::uint32_t IDS_EVENTS_INTERRUPTED = 40583;
constexpr std::uint32_t IDS_EVENTS_SAVE_ERROR = 40584;
constexpr std::uint32_t IDS_EVENTS_ERROR = 40585;
constexpr std::uint32_t IDS_EVENTS_CANCELLED = 40586;
constexpr std::uint32_t IDS_SAVING = 40587;
constexpr std::uint32_t IDS_PREPARING = 40588;
constexpr std::uint32_t IDS_NOT_STORED_SUMMARY = 40589;
constexpr std::uint32_t IDS_UNCONFIRMED_SUMMARY = 40566;
constexpr std::uint32_t IDS_LOG_READ_PERCENT = 45130;
constexpr std::uint32_t IDS_LOG_USER_ABORT = 45131;
constexpr std::uint32_t IDS_LOG_SAVE_EVENTS = 45140;
constexpr std::uint32_t IDS_LOG_EVENTS_CONNECTION = 45141;
constexpr std::uint32_t IDS_LOG_EVENTS_COMMIT = 45142;
constexpr std::uint32_t IDS_LOG_EVENTS_SAVED = 45143;
constexpr std::uint32_t IDS_DATABASE_NO_ANSWER = 45144;
constexpr std::uint32_t IDS_TITLE = 48560;
constexpr std::uint32_t IDS_LOGGER_GROUP = 48561;
constexpr std::uint32_t IDS_SERIAL_NUMBER = 48562;
constexpr std::uint32_t IDS_LABEL = 48563;
constexpr std::uint32_t IDS_PERIOD_GROUP = 48564;
constexpr std::uint32_t IDS_FROM = 48565;
constexpr std::uint32_t IDS_TO = 48566;
constexpr std::uint32_t IDS_DOWNLOAD = 48567;
constexpr std::uint32_t IDS_ABORT = 48568;
constexpr std::uint32_t IDS_PERCENT_TEMPLATE = 48569;

constexpr std::uint8_t kTaskReadArchive = 6;
constexpr std::uint8_t kTaskReadEventLog = 7;
constexpr int kDebug = 0;
constexpr int kInformation = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;
// How often the save phase looks at the record list's counter.
constexpr int kSaveFollowMs = 50;
// Tries of the whole event-log save before it gives up.
constexpr int kEventSaveAttempts = 3;

void Log(int level, const std::wstring& text)
{
    if (CLogger* log = CUserInterface::Application().GetProgramLog())
        log->Log(level, text);
}

// Whether an event of the logger with the number and time of `event` is committed; none when the look-up failed.
std::optional<bool> IsEventCommitted(CdbLoggers& database, const CDBDeviceEventRecord& event)
{
    CDBRowList<CDBDeviceEventRecord> stored;
    if (!database.GetDeviceEvents(event.m_deviceId, event.m_dateTime - 1, event.m_dateTime, stored))
        return std::nullopt;
    return std::any_of(stored.begin(), stored.end(), [&event](const CDBDeviceEventRecord& row) {
        return row.m_number == event.m_number && row.m_dateTime == event.m_dateTime;
    });
}

template <typename Widget>
Widget* Numbered(Widget* widget, int number)
{
    widget->setObjectName(QString::number(number));
    return widget;
}

QDateTime LocalDateTime(CTime time)
{
    return QDateTime::fromSecsSinceEpoch(time);
}

// The percent of `done` out of done + remaining, in 64 bits so that large counts cannot overflow; 0 when both are 0.
unsigned Percent(std::uint32_t done, std::uint32_t remaining)
{
    const std::uint64_t total = std::uint64_t{done} + remaining;
    if (total == 0)
        return 0;
    return static_cast<unsigned>(std::uint64_t{done} * 100 / total);
}

}  // namespace

// For the length of a step: the busy state, Abort reachable, and Esc and the close box of the dialog turned into
// Abort. Its filter is installed after the busy state's, so it sees those events first.
class CDialogLoggerReadArchive::StepGuard : public QObject
{
public:
    explicit StepGuard(CDialogLoggerReadArchive& dialog) : m_dialog(dialog)
    {
        m_dialog.m_running = true;
        qApp->installEventFilter(this);
    }
    ~StepGuard() override
    {
        qApp->removeEventFilter(this);
        m_dialog.m_running = false;
    }
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Close) {
            event->ignore();
            m_dialog.OnAbort();
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &m_dialog
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_dialog.OnAbort();
            return true;
        }
        return false;
    }

private:
    CBusyState::Guard m_busy;
    CDialogLoggerReadArchive& m_dialog;
};

CDialogLoggerReadArchive::CDialogLoggerReadArchive(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));

    m_serialNumber = Numbered(new QLineEdit(this), kSerialNumber);
    m_label = Numbered(new QLineEdit(this), kLabel);
    QFont bold = m_label->font();
    bold.setWeight(QFont::Bold);
    for (QLineEdit* edit : {m_serialNumber, m_label}) {
        edit->setReadOnly(true);
        edit->setFont(bold);
    }
    m_serialNumber->setText(QString::fromStdWString(device->GetSerialNumber()));
    m_label->setText(QString::fromStdWString(device->GetLabel()));
    auto* loggerGroup = new QGroupBox(ShellText(IDS_LOGGER_GROUP), this);
    auto* loggerFields = new QFormLayout(loggerGroup);
    loggerFields->addRow(ShellText(IDS_SERIAL_NUMBER), m_serialNumber);
    loggerFields->addRow(ShellText(IDS_LABEL), m_label);

    m_fromDate = Numbered(new QDateEdit(this), kFromDate);
    m_fromTime = Numbered(new QTimeEdit(this), kFromTime);
    m_toDate = Numbered(new QDateEdit(this), kToDate);
    m_toTime = Numbered(new QTimeEdit(this), kToTime);
    for (QDateEdit* date : {m_fromDate, m_toDate})
        date->setCalendarPopup(true);
    for (QDateTimeEdit* edit : std::initializer_list<QDateTimeEdit*>{m_fromDate, m_fromTime, m_toDate, m_toTime})
        ShowInDisplayForm(*edit);
    auto* periodGroup = new QGroupBox(ShellText(IDS_PERIOD_GROUP), this);
    auto* periodFields = new QGridLayout(periodGroup);
    periodFields->addWidget(new QLabel(ShellText(IDS_FROM), periodGroup), 0, 0);
    periodFields->addWidget(m_fromDate, 0, 1);
    periodFields->addWidget(m_fromTime, 0, 2);
    periodFields->addWidget(new QLabel(ShellText(IDS_TO), periodGroup), 1, 0);
    periodFields->addWidget(m_toDate, 1, 1);
    periodFields->addWidget(m_toTime, 1, 2);

    m_progress = Numbered(new QProgressBar(this), kProgress);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_percent = Numbered(new QLabel(ShellText(IDS_PERCENT_TEMPLATE), this), kPercent);
    m_percent->setAlignment(Qt::AlignCenter);
    QFont percentFont(QStringLiteral("Arial"), 12);
    percentFont.setWeight(QFont::Bold);
    m_percent->setFont(percentFont);
    m_status = Numbered(new QLabel(this), kStatus);
    // A long status (a logger that does not answer, in any language) takes a second line, not a wider dialog.
    m_status->setWordWrap(true);

    m_download = Numbered(new QPushButton(ShellText(IDS_DOWNLOAD), this), kDownload);
    m_download->setDefault(true);
    m_download->setAutoDefault(true);
    m_abortButton = Numbered(new QPushButton(ShellText(IDS_ABORT), this), kAbort);
    m_abortButton->setAutoDefault(false);
    CBusyState::SetAllowed(m_abortButton);
    connect(m_download, &QPushButton::clicked, this, &CDialogLoggerReadArchive::OnDownload);
    connect(m_abortButton, &QPushButton::clicked, this, &CDialogLoggerReadArchive::OnAbort);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_download);
    buttons->addWidget(m_abortButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(loggerGroup);
    layout->addWidget(periodGroup);
    layout->addWidget(m_progress);
    layout->addWidget(m_percent);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    InitPeriod();
    EnterIdle();
}

CDialogLoggerReadArchive::~CDialogLoggerReadArchive() = default;

void CDialogLoggerReadArchive::SetSaveDatabase(std::string server, std::string database)
{
    m_saveServer = std::move(server);
    m_saveDatabase = std::move(database);
    m_saveDatabaseSet = true;
}

void CDialogLoggerReadArchive::InitPeriod()
{
    const CTime now = static_cast<CTime>(std::time(nullptr));
    const QDateTime end = LocalDateTime(now);
    m_toDate->setDate(end.date());
    m_toTime->setTime(end.time());

    CTime start = LocalDateTimeToTime(end.date(), QTime(0, 0));
    if (!m_device->IsKX5()) {
        const CDeviceProfile* profile = m_device->GetProfile();
        start = profile->Header.LoggingStartTime != 0 ? profile->Header.LoggingStartTime : now;
        const CDeviceArchiveInfo archive(profile->Body.Period, profile->Header.ArchiveCapacity, 2, 7200);
        const CTime span = static_cast<CTime>(archive.GetFillTimeSpan().count());
        // A cyclic archive has overwritten what lies further back than its memory holds.
        if (now - span > start && profile->Body.ArchiveMode == 0)
            start = now - span;
    }
    const QDateTime from = LocalDateTime(start);
    m_fromDate->setDate(from.date());
    m_fromTime->setTime(from.time());
}

void CDialogLoggerReadArchive::ReadPeriod()
{
    m_timeFrom = LocalDateTimeToTime(m_fromDate->date(), m_fromTime->time());
    m_timeTo = LocalDateTimeToTime(m_toDate->date(), m_toTime->time());
}

void CDialogLoggerReadArchive::OnDownload()
{
    if (m_running)
        return;
    std::int32_t matched = 0;
    // The service has told the operator why a check that did not run failed.
    if (!CDeviceExchangeService().CheckIdentity(*m_device, matched))
        return;
    if (matched == 0) {
        m_identityFailed = true;
        ShowBox(ShellText(IDS_IDENTITY_FAILED), QMessageBox::Critical);
        QDialog::reject();
        return;
    }

    ReadPeriod();
    if (m_timeFrom == m_timeTo) {
        ShowBox(ShellText(IDS_SPECIFY_INTERVAL), QMessageBox::Information);
        return;
    }
    if (m_timeFrom > m_timeTo) {
        ShowBox(ShellText(IDS_START_AFTER_END), QMessageBox::Information);
        return;
    }

    m_abort = false;
    m_abortPressed = false;
    if (!DownloadArchive())
        m_abort = true;
    if (m_abort)
        return;
    if (!DownloadEventLog())
        m_abort = true;
    if (m_abort)
        return;

    ShowStatus(IDS_PREPARING);
    // The opener hands the period to the main frame once this dialog and its last box have closed.
    m_downloaded = true;
    ShowBox(ShellText(IDS_DOWNLOADED), QMessageBox::Information);
    accept();
}

void CDialogLoggerReadArchive::OnAbort()
{
    // The read stops at once through IsStopRequested. The save worker stores what was read while the database
    // answers, and ends at once instead of waiting for one that is away.
    if (CDevArchDataSaveTool* saver = m_saver.load())
        saver->GiveUpWaiting();
    // Pressed again while the same download stops (a termination request presses it at every look): logged once.
    if (m_abortPressed)
        return;
    m_abort = true;
    m_abortPressed = true;
    Log(kInformation, LoadResourceString(IDS_LOG_USER_ABORT));
}

void CDialogLoggerReadArchive::reject()
{
    if (m_running) {
        OnAbort();
        return;
    }
    QDialog::reject();
}

void CDialogLoggerReadArchive::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        OnAbort();
        return;
    }
    QDialog::closeEvent(event);
}

bool CDialogLoggerReadArchive::OnProgress(std::uint32_t done, std::uint32_t remaining)
{
    const unsigned percent = Percent(done, remaining);
    m_workerPercent = percent;
    // Records came: the logger answers again.
    if (m_lastDone.exchange(done) != done)
        m_noAnswer = false;
    QueueWorkerProgress();
    Log(kDebug, FormatResourceString(IDS_LOG_READ_PERCENT, percent));
    return !IsStopRequested();
}

bool CDialogLoggerReadArchive::IsStopRequested()
{
    // A save worker that stopped by itself can store nothing more: the read stops as on Abort.
    if (const CDevArchDataSaveTool* saver = m_saver.load(); saver != nullptr && !saver->IsRunning())
        m_abort = true;
    return m_abort;
}

void CDialogLoggerReadArchive::OnNoAnswer(std::uint32_t attempt, std::uint32_t attempts)
{
    m_attempt = attempt;
    m_attempts = attempts;
    m_noAnswer = true;
    QueueWorkerProgress();
}

void CDialogLoggerReadArchive::QueueWorkerProgress()
{
    if (!m_progressQueued.exchange(true))
        QMetaObject::invokeMethod(this, &CDialogLoggerReadArchive::ShowWorkerProgress, Qt::QueuedConnection);
}

void CDialogLoggerReadArchive::ShowWorkerProgress()
{
    m_progressQueued = false;
    if (!m_running || m_readEnded)
        return;
    SetProgress(m_workerPercent);
    // After Abort the step is ending, whatever the logger does meanwhile. A logger that does not answer is told
    // first: the read waits for it, and the save has nothing new to store meanwhile.
    if (m_noAnswer && !m_abort)
        m_status->setText(settingsui::Format(IDS_NO_ANSWER, m_attempt.load(), m_attempts.load()));
    else
        ShowStatus(DatabaseAnswers() ? m_stepStatus : IDS_DATABASE_NO_ANSWER);
}

bool CDialogLoggerReadArchive::DatabaseAnswers() const
{
    const CDevArchDataSaveTool* saver = m_saver.load();
    return m_abort || saver == nullptr || !saver->IsWaitingForDatabase();
}

QString CDialogLoggerReadArchive::StoredSummary(const CDevArchDataSaveTool& saver, bool withNotStored,
                                                bool evenNothing) const
{
    QString summary;
    if (saver.GetStoredRecordCount() != 0) {
        const QString time =
            QDateTime::fromSecsSinceEpoch(saver.GetLastStoredTime()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        summary += QStringLiteral("\n")
                   + settingsui::Format(IDS_STORED_SUMMARY, saver.GetStoredRecordCount(), time.toStdWString());
    } else if (evenNothing) {
        summary += QStringLiteral("\n") + ShellText(IDS_NOTHING_NEW_STORED);
    }
    if (withNotStored && saver.GetNotStoredRecordCount() != 0)
        summary += QStringLiteral("\n") + settingsui::Format(IDS_NOT_STORED_SUMMARY, saver.GetNotStoredRecordCount());
    // A commit whose answer a lost connection did not bring may have stored its records.
    if (withNotStored && saver.GetUnconfirmedRecordCount() != 0)
        summary += QStringLiteral("\n")
                   + settingsui::Format(IDS_UNCONFIRMED_SUMMARY, saver.GetUnconfirmedRecordCount());
    return summary;
}

void CDialogLoggerReadArchive::SetProgress(unsigned percent)
{
    m_percent->setText(QStringLiteral("%1%").arg(percent));
    m_progress->setValue(static_cast<int>(percent));
}

void CDialogLoggerReadArchive::EnterBusy()
{
    m_readEnded = false;
    m_download->setEnabled(false);
    m_abortButton->setEnabled(true);
    m_progress->show();
    m_percent->show();
    SetProgress(0);
}

void CDialogLoggerReadArchive::EnterIdle()
{
    m_download->setEnabled(true);
    m_abortButton->setEnabled(false);
    m_progress->hide();
    m_percent->hide();
    SetProgress(0);
    m_status->clear();
}

void CDialogLoggerReadArchive::ShowStatus(std::uint32_t textId)
{
    m_status->setText(ShellText(textId));
}

void CDialogLoggerReadArchive::ShowBox(const QString& text, QMessageBox::Icon icon)
{
    ShellMessage(this, text, icon);
}

bool CDialogLoggerReadArchive::DownloadArchive()
{
    StepGuard step(*this);
    EnterBusy();
    m_stepStatus = IDS_DOWNLOADING_ARCHIVE;
    m_noAnswer = false;
    m_lastDone = 0;
    ShowStatus(IDS_DOWNLOADING_ARCHIVE);

    // The save worker copies the logger's logical parameters when it is built: without them it stores nothing.
    CDevice* twin = m_device->m_device;
    CDeviceSynchronizeTool synchronizer;
    if (twin == nullptr || !synchronizer.LoadDeviceLogic(*twin)) {
        ShowBox(DatabaseFailureBox(settingsui::Format(IDS_ARCHIVE_SAVE_ERROR, synchronizer.GetErrorText())),
                QMessageBox::Critical);
        EnterIdle();
        return false;
    }

    std::string server = m_saveServer;
    std::string database = m_saveDatabase;
    CApplicationServices& application = CUserInterface::Application();
    if (!m_saveDatabaseSet) {
        if (CdbLoggers* appDatabase = application.GetDatabase()) {
            server = appDatabase->GetServer();
            database = appDatabase->GetDatabase();
        }
    }
    CDevArchDataSaveTool saver(twin, server, database);
    saver.SetSharedLogger(application.GetProgramLog());
    if (m_saveOutageLimit)
        saver.SetOutageLimit(*m_saveOutageLimit);
    saver.Start();
    m_saver = &saver;

    bool stored = false;
    {
        CDeviceExchangeTool tool(application.GetProgramLog());
        auto owned = std::make_unique<CExchangeTask>(m_device, kTaskReadArchive, true);
        // The record stamped exactly with the chosen start is included.
        owned->m_intervalStart = m_timeFrom - 1;
        owned->m_intervalEnd = m_timeTo;
        CExchangeTask* task = tool.AddTask(std::move(owned));
        tool.SetArchiveRecordList(&saver.RecordList);
        tool.SetArchiveReader(this);
        {
            // The save worker saves as the records come: a database that stops answering during the read is told
            // though the read goes on.
            QTimer databaseWatch;
            connect(&databaseWatch, &QTimer::timeout, this, &CDialogLoggerReadArchive::ShowWorkerProgress);
            databaseWatch.start(kSaveFollowMs);
            tool.RunModal();
        }
        m_readEnded = true;

        FinishSaving(saver);
        m_saver = nullptr;

        // Every box that ends a step short of a complete download says what was kept; after the user's Abort or
        // a logger that stopped answering also that nothing new was, since downloading the period again is the
        // way on. The dialog is idle behind it: nothing there says that anything still runs.
        const QString summary = StoredSummary(saver, false, false);
        std::vector<std::pair<QString, QMessageBox::Icon>> boxes;
        if (task->m_state != CExchangeTask::kStateFinished) {
            boxes.emplace_back(ShellText(IDS_ARCHIVE_FAILED) + summary, QMessageBox::Critical);
        } else if (task->m_result == CExchangeTask::kResultSuccess) {
            const std::int32_t saved = saver.GetResultCode();
            stored = saved == CDevArchDataSaveTool::kResultSuccess;
            // Records that Abort left unstored are no error: the interruption's message counts them.
            const bool leftByAbort = m_abortPressed && saved == CDevArchDataSaveTool::kResultStopped;
            if (m_abort) {
                QString text = ShellText(IDS_ARCHIVE_INTERRUPTED);
                // Abort while the logger was not answering: the logger it waited for is named.
                if (task->m_noAnswer)
                    text += QStringLiteral("\n") + settingsui::Format(IDS_LOGGER_DOES_NOT_ANSWER,
                                                                      m_device->GetSerialNumber());
                if (leftByAbort || stored)
                    text += StoredSummary(saver, leftByAbort, m_abortPressed);
                boxes.emplace_back(text, QMessageBox::Information);
            }
            if (!stored && !leftByAbort) {
                QString text = settingsui::Format(IDS_ARCHIVE_SAVE_ERROR, saver.GetResultText());
                if (saver.HasLostDatabase())
                    text = QString::fromStdWString(WithNoAnswerLine(text.toStdWString()));
                boxes.emplace_back(text + summary, QMessageBox::Critical);
            }
        } else if (task->m_result == CExchangeTask::kResultFailed) {
            // The task's text names a logger that stopped answering.
            boxes.emplace_back(settingsui::Format(IDS_ARCHIVE_ERROR, task->GetErrorText())
                                   + StoredSummary(saver, false, task->m_noAnswer),
                               QMessageBox::Critical);
        } else {
            boxes.emplace_back(ShellText(IDS_ARCHIVE_CANCELLED) + summary, QMessageBox::Critical);
        }
        EnterIdle();
        for (const auto& [text, icon] : boxes)
            ShowBox(text, icon);
    }
    EnterIdle();
    return stored;
}

void CDialogLoggerReadArchive::FinishSaving(CDevArchDataSaveTool& saver)
{
    ShowStatus(IDS_SAVING);
    // Whether the database answers is shown until the worker has ended, through its last commit.
    QTimer status;
    connect(&status, &QTimer::timeout, this,
            [this] { ShowStatus(DatabaseAnswers() ? IDS_SAVING : IDS_DATABASE_NO_ANSWER); });
    status.start(kSaveFollowMs);
    // The second run of the bar starts from empty, also when the worker has kept up with the download.
    SetProgress(0);
    const std::uint32_t initial = saver.RecordList.GetCount();
    if (initial != 0 && saver.IsAlive()) {
        QEventLoop loop;
        QTimer follow;
        connect(&follow, &QTimer::timeout, &loop, [&] {
            const std::uint32_t count = saver.RecordList.GetCount();
            SetProgress(count <= initial ? (initial - count) * 100u / initial : 0u);
            if (count == 0 || !saver.IsAlive())
                loop.quit();
        });
        follow.start(kSaveFollowMs);
        loop.exec();
    }
    SetProgress(100);
    // The worker finishes the record in hand and commits before it ends, waiting for a database that is away
    // unless Abort gives that up.
    CWorkerWaiter::WaitFor(saver);
}

bool CDialogLoggerReadArchive::DownloadEventLog()
{
    StepGuard step(*this);
    EnterBusy();
    m_stepStatus = IDS_DOWNLOADING_EVENTS;
    m_noAnswer = false;
    m_lastDone = 0;
    ShowStatus(IDS_DOWNLOADING_EVENTS);

    bool stored = false;
    {
        CDeviceExchangeTool tool(CUserInterface::Application().GetProgramLog());
        auto owned = std::make_unique<CExchangeTask>(m_device, kTaskReadEventLog, true);
        owned->m_intervalStart = m_timeFrom - 1;
        owned->m_intervalEnd = m_timeTo;
        CExchangeTask* task = tool.AddTask(std::move(owned));
        // The read reports its progress and stops at its next chunk after Abort.
        tool.SetArchiveReader(this);
        tool.RunModal();
        m_readEnded = true;

        if (task->m_state != CExchangeTask::kStateFinished) {
            ShowBox(ShellText(IDS_EVENTS_FAILED), QMessageBox::Critical);
        } else if (task->m_result == CExchangeTask::kResultSuccess) {
            if (m_abort) {
                ShowBox(ShellText(IDS_EVENTS_INTERRUPTED), QMessageBox::Information);
            } else {
                stored = SaveEventLog(task->m_history);
                if (!stored)
                    ShowBox(DatabaseFailureBox(ShellText(IDS_EVENTS_SAVE_ERROR)), QMessageBox::Critical);
            }
        } else if (task->m_result == CExchangeTask::kResultFailed) {
            // The task's text names a logger that stopped answering; the archive step before stored the period's
            // archive whole.
            ShowBox(settingsui::Format(IDS_EVENTS_ERROR, task->GetErrorText())
                        + (task->m_noAnswer ? QStringLiteral("\n") + ShellText(IDS_EVENTS_NOT_STORED) : QString()),
                    QMessageBox::Critical);
        } else {
            ShowBox(ShellText(IDS_EVENTS_CANCELLED), QMessageBox::Critical);
        }
    }
    EnterIdle();
    return stored;
}

bool CDialogLoggerReadArchive::SaveEventLog(const CDeviceHistory& history)
{
    Log(kDebug, LoadResourceString(IDS_LOG_SAVE_EVENTS));
    CdbLoggers* database = CUserInterface::Application().GetDatabase();
    const CDevice* twin = m_device->m_device;
    if (database == nullptr || twin == nullptr) {
        Log(kError, LoadResourceString(IDS_LOG_EVENTS_CONNECTION));
        return false;
    }

    std::vector<CDBDeviceEventRecord> records;
    records.reserve(history.GetRecords().size());
    for (const DeviceEventRecord& entry : history.GetRecords())
        records.emplace_back(twin->m_id, entry.m_time, entry.m_number, entry.m_bitIndex, entry.m_bitActive,
                             entry.m_text);

    // One transaction for the whole log, tried again whole: the save never returns to the event loop, so nothing
    // else writes on this connection before the commit or the rollback.
    CoFBC& connection = database->GetConnection();
    const std::lock_guard lock(connection.GetLock());
    bool connectionLost = false;
    // A try that met another transaction's hold is made again after a pause, as a change refused by another
    // transaction's lock is, and costs no try until the hold has lasted through kConflictAttempts of them.
    int holds = 0;
    for (int attempt = 0; attempt < kEventSaveAttempts + holds; ++attempt) {
        connectionLost = !connection.IsConnected(true);
        if (connectionLost)
            continue;
        bool inserted = true;
        bool held = false;
        // (number, time) of the events this try inserted: a log that holds an event twice clashes with itself.
        std::set<std::pair<std::int32_t, CTime>> insertedKeys;
        for (const CDBDeviceEventRecord& record : records) {
            const std::pair key(record.m_number, record.m_dateTime);
            const std::uint64_t duplicates = connection.GetDuplicateKeyCount();
            if (database->AddDeviceEvent(record)) {
                insertedKeys.insert(key);
                continue;
            }
            // An event stored by an earlier download of the same period is there already. A key that no committed
            // row shows is another transaction's, not ended yet: the work of an attachment an earlier try lost, which
            // the server ends in its own time, or another program's. It may still be rolled back, so the try ends.
            if (connection.GetDuplicateKeyCount() != duplicates) {
                if (insertedKeys.contains(key))
                    continue;
                const std::optional<bool> committed = IsEventCommitted(*database, record);
                if (committed.value_or(false))
                    continue;
                held = committed.has_value();
                if (held)
                    Log(kWarning, L"Another transaction holds the device event " + std::to_wstring(record.m_number) +
                                      L" at " + FormatDbTimestamp(record.m_dateTime, true) +
                                      L" uncommitted; the event log is saved again once it may have ended");
            }
            inserted = false;
            break;
        }
        if (inserted && connection.Commit()) {
            Log(kDebug, LoadResourceString(IDS_LOG_EVENTS_SAVED));
            m_device->m_eventRecords = std::move(records);
            m_device->m_eventRecordsFrom = m_timeFrom;
            m_device->m_eventRecordsTo = m_timeTo;
            return true;
        }
        connection.Rollback();
        connectionLost = !connection.IsConnected(false);
        if (held && holds + 1 < CdbLoggers::kConflictAttempts) {
            ++holds;
            database->PauseBeforeTry(holds + 1);
        }
    }
    Log(kError, LoadResourceString(connectionLost ? IDS_LOG_EVENTS_CONNECTION : IDS_LOG_EVENTS_COMMIT));
    return false;
}
