// The download dialog: a connected logger's archive and event log for a chosen period into the database.
#pragma once

#include "comm/CDevArchReaderBase.h"
#include "foundation/CTime.h"

#include <QDialog>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class CDetectedDevice;
class CDevArchDataSaveTool;
class CDeviceHistory;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;

// Dialog 358. Download re-checks the logger's identity, then reads the archive of the chosen period into ARCHDATA
// (the exchange tool's worker feeding the save worker) and the event log into DEVICEHISTORY; it ends with Accepted
// only after both steps succeeded, and then DownloadedPeriod holds the period for the main frame's load. A failed
// or interrupted step leaves the dialog open and idle; its message tells how many records were stored, up to which
// time, how many read were not, and that downloading the period again completes the rest. While a step runs the
// program is busy: input reaches only Abort, and Esc or the close box press Abort, the dialog staying open until
// the step has ended; no worker outlives a step. Abort reaches whichever worker runs or waits: the read stops at
// once, also while it waits for a silent or lost logger; the save worker stores every record read while the
// database answers, and gives up at once, after the record in hand, while it waits for a database that is away, so
// a record is stored whole or not at all. While the logger leaves requests
// unanswered the status says so and which try follows. While the save worker waits for a database that went away or
// does not answer (a call left unanswered past the answer bound), during the read as after it, the status says that
// the database does not answer (unless the logger does not answer either, which is told first), and Abort ends that
// wait within about a second and a half. The dialog is the
// progress callback of both reads
// (OnProgress, OnNoAnswer and IsStopRequested, on the exchange worker's thread); every widget is touched on the
// user-interface thread only. The logger must outlive the dialog.
class CDialogLoggerReadArchive : public QDialog, public CDevArchReaderBase
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 358;
    static constexpr int kLabel = 1057;
    static constexpr int kFromDate = 1065;
    static constexpr int kFromTime = 1066;
    static constexpr int kToDate = 1067;
    static constexpr int kToTime = 1069;
    static constexpr int kDownload = 1070;
    static constexpr int kAbort = 1071;
    static constexpr int kSerialNumber = 1072;
    static constexpr int kProgress = 1073;
    static constexpr int kPercent = 1074;
    static constexpr int kStatus = 1077;

    explicit CDialogLoggerReadArchive(CDetectedDevice* device, QWidget* parent = nullptr);
    ~CDialogLoggerReadArchive() override;

    // Set when another logger answered at the port; the opener then empties the list of connected loggers.
    bool IsIdentityFailed() const { return m_identityFailed; }
    // Whether a complete download ended the dialog; the period is then m_timeFrom to m_timeTo.
    bool IsDownloaded() const { return m_downloaded; }
    CTime GetTimeFrom() const { return m_timeFrom; }
    CTime GetTimeTo() const { return m_timeTo; }

    // The database the save worker writes to, in place of the application's, and how long it waits for a lost
    // server (tests).
    void SetSaveDatabase(std::string server, std::string database);
    void SetSaveOutageLimit(std::chrono::milliseconds limit) { m_saveOutageLimit = limit; }

    // Records done and still to read, on the exchange worker's thread: shows the percent, logs it, and asks the
    // read to stop once Abort was pressed or the save worker has stopped.
    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override;
    // On the exchange worker's thread: the status says that the logger does not answer and which try follows,
    // until the next record comes.
    void OnNoAnswer(std::uint32_t attempt, std::uint32_t attempts) override;
    // On the exchange worker's thread: Abort was pressed or the save worker has stopped.
    bool IsStopRequested() override;

    // The two buttons.
    void OnDownload();
    void OnAbort();

public slots:
    // While a step runs it presses Abort instead of closing.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class StepGuard;

    void InitPeriod();
    // The pickers' period as local time into m_timeFrom and m_timeTo.
    void ReadPeriod();
    bool DownloadArchive();
    bool DownloadEventLog();
    bool SaveEventLog(const CDeviceHistory& history);
    // Waits, with the window alive, until the save worker has written what the download left in its list or
    // has stopped by itself, following the list's counter on the bar; then stops it and waits for its end.
    void FinishSaving(CDevArchDataSaveTool& saver);
    void SetProgress(unsigned percent);
    // Shows the percent the worker read last, and whether the logger and the database answer.
    void ShowWorkerProgress();
    // False while the running step's save worker waits for a database that went away or does not answer, until
    // Abort.
    bool DatabaseAnswers() const;
    // Asks the user-interface thread to show what the worker stored.
    void QueueWorkerProgress();
    // What the save worker stored and, with `withNotStored`, what it did not and what the database did not confirm,
    // for the end of a step that did not store everything; with `evenNothing` a step that stored nothing new says
    // so, else it has nothing to tell.
    QString StoredSummary(const CDevArchDataSaveTool& saver, bool withNotStored, bool evenNothing) const;
    void EnterBusy();
    void EnterIdle();
    void ShowStatus(std::uint32_t textId);
    void ShowBox(const QString& text, QMessageBox::Icon icon);

    CDetectedDevice* m_device;
    std::atomic<bool> m_abort{false};
    // Set by Abort (the button, Esc, the close box), not by a failed step.
    std::atomic<bool> m_abortPressed{false};
    std::atomic<bool> m_identityFailed{false};
    bool m_running = false;
    bool m_downloaded = false;
    CTime m_timeFrom = 0;
    CTime m_timeTo = 0;
    std::string m_saveServer;
    std::string m_saveDatabase;
    bool m_saveDatabaseSet = false;
    // The save worker of the running archive step; read by the exchange worker through OnProgress; Abort gives up
    // its waits for the database.
    std::atomic<CDevArchDataSaveTool*> m_saver{nullptr};
    std::atomic<unsigned> m_workerPercent{0};
    std::atomic<bool> m_progressQueued{false};
    // Set while the logger leaves requests unanswered, with the try that follows; the records done at the last
    // report.
    std::atomic<bool> m_noAnswer{false};
    std::atomic<std::uint32_t> m_attempt{0};
    std::atomic<std::uint32_t> m_attempts{0};
    std::atomic<std::uint32_t> m_lastDone{0};
    // The status of the running step, shown again once the logger answers.
    std::uint32_t m_stepStatus = 0;
    // Set once the running step's read has ended: its last reports no longer reach the window.
    bool m_readEnded = false;
    std::optional<std::chrono::milliseconds> m_saveOutageLimit;

    QLineEdit* m_serialNumber;
    QLineEdit* m_label;
    QDateEdit* m_fromDate;
    QTimeEdit* m_fromTime;
    QDateEdit* m_toDate;
    QTimeEdit* m_toTime;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QLabel* m_status;
    QPushButton* m_download;
    QPushButton* m_abortButton;
};
