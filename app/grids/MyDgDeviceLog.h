// The device event log's grid: the date and time and the description of each event of the loaded period.
#pragma once

#include "app/grids/CDGResizingCtrl.h"
#include "database/CDBDeviceEventRecord.h"
#include "foundation/CTime.h"

#include <QString>

#include <vector>

// Virtual rows: the host fills m_events, then sets the row count to its size. The menu offers the export.
class MyDgDeviceLog : public CDGResizingCtrl
{
    Q_OBJECT

public:
    void OnSetup() override;
    // The two headings in the current language.
    void SetHeadingTexts();
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    bool OnMenuStart(int col, std::int32_t row, int section) override;
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override;

    // An event's time in local time as "%d.%m.%Y %H:%M:%S"; empty for a time before 1970 or one the C library
    // cannot convert.
    static QString EventTimeText(CTime time);

    std::vector<CDBDeviceEventRecord> m_events;
};
