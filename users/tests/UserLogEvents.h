// The day of login events that the tests of the user event log browser load.
#pragma once

#include "app/shell/CKelvaroApp.h"
#include "users/CDialogUserLogBrowse.h"

#include <QCalendarWidget>
#include <QDate>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// `count` (up to 40,000) LOGIN events of 13 June 2026, one a second from 08:00:00, stored in one statement.
inline void AddLoginEvents(CKelvaroApp& app, int count)
{
    ASSERT_TRUE(app.GetDatabase()->GetConnection().Execute(
        L"insert into EVENTLOG (DATETIME, USER_ID, HOST_ID, ACTION_ID, TEXT) "
        L"with recursive R (N) as (select 0 from RDB$DATABASE union all select N + 1 from R where N < 199) "
        L"select dateadd(second, A.N * 200 + B.N, timestamp '2026-06-13 08:00:00'), 1, 1, " +
            std::to_wstring(app.FindActionDescr(L"LOGIN").m_id) + L", 'event' from R A cross join R B where A.N * 200 + B.N < " +
            std::to_wstring(count),
        true));
}

// Shows `dialog`, waits for its opening load, and chooses the day of AddLoginEvents.
inline void ShowOnTheEventsDay(CDialogUserLogBrowse& dialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }));
    dialog.findChild<QCalendarWidget*>(QString::number(CDialogUserLogBrowse::kCalendar))->setSelectedDate(QDate(2026, 6, 13));
}
