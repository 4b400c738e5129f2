// Typing a period into the download dialog's date and time fields, as a user would, watching and answering the
// dialog while it works, and reading back what a download stored.
#pragma once

#include "app/shell/CShellHooks.h"
#include "database/CDBArchRecordList.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CdbLoggers.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "foundation/CTime.h"
#include "settingsui/CDialogLoggerReadArchive.h"
#include "testing/appfixture/CScriptedShellHooks.h"

#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

// The dialog's start and end fields show `from` and `to` in local time.
inline void SetDownloadPeriod(CDialogLoggerReadArchive& dialog, CTime from, CTime to)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(from);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(to);
    using Dialog = CDialogLoggerReadArchive;
    dialog.findChild<QDateEdit*>(QString::number(Dialog::kFromDate))->setDate(start.date());
    dialog.findChild<QTimeEdit*>(QString::number(Dialog::kFromTime))->setTime(start.time());
    dialog.findChild<QDateEdit*>(QString::number(Dialog::kToDate))->setDate(end.date());
    dialog.findChild<QTimeEdit*>(QString::number(Dialog::kToTime))->setTime(end.time());
}

// Downloads [from, to] in a new dialog on `device`, which ends with the box of success and closes.
inline void ExpectDownloadSucceeds(CScriptedShellHooks& hooks, CDetectedDevice& device, CTime from, CTime to)
{
    using Dialog = CDialogLoggerReadArchive;
    Dialog dialog(&device);
    dialog.show();
    SetDownloadPeriod(dialog, from, to);
    hooks.ExpectBox(QStringLiteral("Data is downloaded successfully."), QMessageBox::Information);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(Dialog::kDownload)), Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
}

// Answers every box with OK and keeps its text and the moment it came.
class TimedBoxes : public CShellHooks
{
public:
    struct Box {
        QString text;
        std::chrono::steady_clock::time_point at;
    };

    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.push_back({text, std::chrono::steady_clock::now()});
        return QMessageBox::Ok;
    }

    std::vector<Box> boxes;
};

// The download dialog with a look at its status and its bar every 10 ms on the window's thread, by `watch`, while a
// step runs.
class WatchedDialog : public CDialogLoggerReadArchive
{
public:
    explicit WatchedDialog(CDetectedDevice* device) : CDialogLoggerReadArchive(device)
    {
        auto* status = findChild<QLabel*>(QString::number(kStatus));
        auto* bar = findChild<QProgressBar*>(QString::number(kProgress));
        m_watch.callOnTimeout([this, status, bar] {
            if (watch)
                watch(status->text(), bar->value());
        });
        m_watch.start(10);
    }

    void PressAbort() { QTest::mouseClick(findChild<QPushButton*>(QString::number(kAbort)), Qt::LeftButton); }

    std::function<void(const QString& status, int bar)> watch;

private:
    QTimer m_watch;
};

// The emulated logger's first record: it logs one a minute, on whole minutes, from its logging start. A period that
// starts there, or whole hours later, is asked from the second before, where no record lies, so every record the
// download stores lies within the period.
inline CTime FirstRecordTime(CDetectedDevice& device)
{
    return (device.GetProfile()->Header.LoggingStartTime + 59) / 60 * 60;
}

// The ARCHDATA rows of each of the logger's logical parameters within the period.
inline std::vector<CDBArchRecordList> ArchiveLists(CdbLoggers& database, CDetectedDevice& device, CTime from, CTime to)
{
    EXPECT_TRUE(CDeviceSynchronizeTool().LoadDeviceLogic(*device.m_device));
    std::vector<CDBArchRecordList> lists;
    for (const CDeviceLogic& logic : device.m_device->m_logic) {
        lists.emplace_back();
        EXPECT_TRUE(database.GetArchRecords(logic.m_id, from, to, lists.back()));
    }
    return lists;
}

// ARCHDATA rows of the logger's logical parameters within the period.
inline std::size_t ArchiveTotal(CdbLoggers& database, CDetectedDevice& device, CTime from, CTime to)
{
    std::size_t total = 0;
    for (const CDBArchRecordList& list : ArchiveLists(database, device, from, to))
        total += list.GetCount();
    return total;
}

// The times of the logger's stored archive records within the period, ascending, each once.
inline std::vector<CTime> StoredRecordTimes(CdbLoggers& database, CDetectedDevice& device, CTime from, CTime to)
{
    std::set<CTime> times;
    for (const CDBArchRecordList& list : ArchiveLists(database, device, from, to)) {
        for (const CDBArchRecord& record : list)
            times.insert(record.m_dateTime);
    }
    return {times.begin(), times.end()};
}

// DEVICEHISTORY rows of the logger, up to a day from now.
inline std::size_t EventRows(CdbLoggers& database, const CDetectedDevice& device)
{
    CDBRowList<CDBDeviceEventRecord> events;
    EXPECT_TRUE(database.GetDeviceEvents(device.m_device->m_id, 0, static_cast<CTime>(std::time(nullptr)) + 86400,
                                         events));
    return events.GetCount();
}

// What an English closing box adds about the records a download stored (their times, ascending): how many, up to
// which time, or that none new was; and that downloading the same period again completes it.
inline QString StoredSummary(const std::vector<CTime>& times)
{
    if (times.empty())
        return QStringLiteral("\nNo new records were stored in the database; downloading the same period again "
                              "completes the download.");
    return QStringLiteral("\n%1 records up to %2 were stored in the database; downloading the same period again "
                          "completes the rest.")
        .arg(times.size())
        .arg(QDateTime::fromSecsSinceEpoch(times.back()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}
