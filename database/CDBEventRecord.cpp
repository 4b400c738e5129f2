// The EVENTLOG row.
#include "database/CDBEventRecord.h"

// Of the five columns, the four given here are set in their declared order.
CDBEventRecord::CDBEventRecord(CTime dateTime, std::int32_t userId, std::int32_t hostId, std::int32_t actionId)
    : m_dateTime(dateTime), m_userId(userId), m_hostId(hostId), m_actionId(actionId)
{
}
