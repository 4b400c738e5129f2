// One row of the user event log grid: an EVENTLOG row with the texts the browser resolved for it.
#pragma once

#include "database/CDBEventRecord.h"

#include <QString>

// The four display texts start empty; the browser fills them. Value class.
class MyDgUserLogRecord : public CDBEventRecord
{
public:
    MyDgUserLogRecord() = default;
    explicit MyDgUserLogRecord(const CDBEventRecord& event) : CDBEventRecord(event) {}

    QString m_userText;
    QString m_hostText;
    QString m_actionText;
    QString m_descriptionText;
};
