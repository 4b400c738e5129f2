// CDBArchRecordList: a list of archived values.
#pragma once

#include "database/CDBArchRecord.h"
#include "database/CDBRowList.h"

#include <vector>

// In one block: a period is read slice by slice into one list, emptied in between.
class CDBArchRecordList : public CDBRowList<CDBArchRecord, std::vector<CDBArchRecord>>
{
};
