// report_PageInfo: what one page of a report shows.
#pragma once

#include "database/CArchTable.h"
#include "database/CDBDeviceEventRecord.h"

#include <list>

// Value type; the positions are valid while the report's rows and events are unchanged.
struct report_PageInfo
{
    bool hasRows = false;
    CArchTable::const_iterator firstRow;
    int rowCount = 0;
    bool hasEvents = false;
    std::list<CDBDeviceEventRecord>::const_iterator firstEvent;
    int eventCount = 0;
};
