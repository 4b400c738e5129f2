// Typing a period into the download dialog's date and time fields, as a user would.
#pragma once

#include "foundation/CTime.h"
#include "settingsui/CDialogLoggerReadArchive.h"

#include <QDateEdit>
#include <QDateTime>
#include <QString>
#include <QTimeEdit>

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
